# SPDX-License-Identifier: Apache-2.0
"""The gateway's web API as the simulator plays it: sessions, the anti-forgery token, rules.

Login state lives in a session cookie; every rule request must carry the header
"Tarn-Xsrf-Token" equal to the "TARN-XSRF-TOKEN" cookie that the gateway handed out.
"""

import copy
import json
import secrets
import threading
from dataclasses import dataclass

from wire import Reply

SESSION_COOKIE = "tarn_session"
TOKEN_COOKIE = "TARN-XSRF-TOKEN"
TOKEN_HEADER = "Tarn-Xsrf-Token"

GET_AUTH_INFO = "/web/api/get-auth-info"
USER_LOGIN = "/web/api/user-login"
GET_SESSION_INFO = "/web/api/get-session-info"
GET_RULE = "/web/api/get-rule"
EDIT_RULE = "/web/api/edit-rule"

SAVED_MESSAGE = "Правило сохранено"


def default_rules():
    """One rule of each layout: 1 is "v3" (sender groups), 2 is "legacy" (typed entries)."""
    return {
        1: {
            "id": 1,
            "name": "Чёрный список",
            "enabled": True,
            "action": "reject",
            "belongingCriteria": {
                "sender": [
                    {"d": "Спам-рассылки", "m": ["spam@bad.example", "promo@ads.example"]},
                    {"d": "Сканеры", "i": ["198.51.100.23"]},
                ],
                "recipient": [{"d": "Все", "m": ["*@corp.example"]}],
            },
            "priority": 10,
        },
        2: {
            "id": 2,
            "name": "Старое правило",
            "enabled": True,
            "belongingCriteria": {
                "sender": [
                    {"type": "EMailMask", "value": "spam@bad.example"},
                    {"type": "CIDR", "value": "198.51.100.0/24"},
                ],
                "recipient": [{"type": "EMailMask", "value": "*@corp.example"}],
            },
        },
    }


def json_reply(status, document, headers=()):
    """The gateway's own spacing and member order, which the tool must not rely on."""
    body = json.dumps(document, ensure_ascii=False, separators=(", ", ": ")).encode("utf-8")
    return Reply(status, [("Content-Type", "application/json; charset=utf-8"), *headers], body)


def failure(status, message):
    return json_reply(status, {"success": False, "message": message})


@dataclass
class Session:
    token: str
    user: str | None = None


def _set_cookie(name, value, attributes="Path=/; Secure"):
    return ("Set-Cookie", "%s=%s; %s" % (name, value, attributes))


class GatewayApi:
    """State and endpoints. Tests change `users`, `rules`, the switches and the handler hooks."""

    def __init__(self, users=None, rules=None):
        self.users = dict(users if users is not None else {"admin": "admin-password"})
        self.rules = copy.deepcopy(rules if rules is not None else default_rules())
        self.saved = []  # bodies of the accepted edit-rule requests, as sent
        self.sessions = {}
        self.check_token = True
        self.rotate_token_on_login = True
        # False: edit-rule keeps the posted body in `saved` without reading it and leaves `rules`
        # alone. Parsing a rule of many megabytes would cost the simulator more than the client
        # that a benchmark times; the benchmark checks the saved body afterwards.
        self.parse_edits = True
        # Answers get-session-info; the NTLM and Negotiate logins replace it.
        self.session_info_handler = self.default_session_info
        self.routes = {
            GET_AUTH_INFO: self.get_auth_info,
            USER_LOGIN: self.user_login,
            GET_SESSION_INFO: lambda exchange: self.session_info_handler(exchange),
            GET_RULE: self.get_rule,
            EDIT_RULE: self.edit_rule,
        }
        self._state_lock = threading.RLock()
        self._after_save = []  # [callback, times left or None] for the saves to come

    def after_save(self, callback, times=1):
        """Calls callback(rule_id, rule) right after each of the next `times` accepted saves
        (None: every one), before the answer goes out: a rival writer that saves its own version
        of the rule, by changing `self.rules`, before the client can look at it again."""
        with self._state_lock:
            self._after_save.append([callback, times])

    def _run_after_save(self, rule_id):
        for hook in list(self._after_save):
            callback, times = hook
            if times is not None:
                hook[1] -= 1
                if hook[1] <= 0:
                    self._after_save.remove(hook)
            callback(rule_id, self.rules[rule_id])

    def route(self, exchange):
        """The gateway's normal answer to `exchange`."""
        endpoint = self.routes.get(exchange.path)
        if endpoint is None:
            return failure(404, "no such endpoint")
        with self._state_lock:
            return endpoint(exchange)

    def session_of(self, exchange):
        return self.sessions.get(exchange.cookies().get(SESSION_COOKIE))

    def open_session(self):
        """A new anonymous session and the cookies that hand it to the client."""
        session_id = secrets.token_hex(16)
        session = Session(token=secrets.token_urlsafe(24))
        self.sessions[session_id] = session
        return [
            _set_cookie(SESSION_COOKIE, session_id, "Path=/; Secure; HttpOnly"),
            _set_cookie(TOKEN_COOKIE, session.token),
        ]

    def complete_login(self, exchange, user):
        """Marks the exchange's session as logged in as `user` under a new session id (and a
        new token unless switched off); returns the Set-Cookie headers for the answer."""
        old_id = exchange.cookies().get(SESSION_COOKIE)
        session = self.sessions.pop(old_id, None) or Session(token=secrets.token_urlsafe(24))
        session.user = user
        if self.rotate_token_on_login:
            session.token = secrets.token_urlsafe(24)
        new_id = secrets.token_hex(16)
        self.sessions[new_id] = session
        return [
            _set_cookie(SESSION_COOKIE, new_id, "Path=/; Secure; HttpOnly"),
            _set_cookie(TOKEN_COOKIE, session.token),
        ]

    def token_problem(self, exchange, session):
        """None when the anti-forgery token is right, else the refusal to send."""
        if not self.check_token:
            return None
        sent = exchange.header(TOKEN_HEADER)
        if sent is None or sent != exchange.cookies().get(TOKEN_COOKIE) or sent != session.token:
            return failure(403, "anti-forgery token mismatch")
        return None

    def logged_in_problem(self, exchange):
        session = self.session_of(exchange)
        if session is None or session.user is None:
            return failure(401, "not logged in")
        return self.token_problem(exchange, session)

    def get_auth_info(self, exchange):
        document = {"success": True, "data": {"auth_methods": ["local", "ntlm", "kerberos"]}}
        return json_reply(200, document, self.open_session())

    def user_login(self, exchange):
        session = self.session_of(exchange)
        if session is None:
            return failure(401, "no session")
        refused = self.token_problem(exchange, session)
        if refused is not None:
            return refused
        try:
            form = json.loads(exchange.body)
        except ValueError:
            return failure(400, "bad request body")
        if not isinstance(form, dict):
            return failure(400, "bad request body")
        user = form.get("username")
        if not isinstance(user, str) or self.users.get(user) != form.get("password"):
            return failure(401, "wrong user name or password")
        return json_reply(200, {"success": True, "data": {"user": user}}, self.complete_login(exchange, user))

    def default_session_info(self, exchange):
        session = self.session_of(exchange)
        if session is None:
            return failure(401, "no session")
        return json_reply(200, {"success": True, "data": {"user": session.user}})

    def get_rule(self, exchange):
        refused = self.logged_in_problem(exchange)
        if refused is not None:
            return refused
        try:
            rule_id = int(exchange.query.get("id", ""))
        except ValueError:
            return failure(400, "bad id")
        rule = self.rules.get(rule_id)
        if rule is None:
            return failure(404, "rule not found")
        if isinstance(rule, bytes):
            return Reply(200, [("Content-Type", "application/json")], rule)
        return json_reply(200, {"success": True, "data": {"rule": rule, "editable": True}})

    def edit_rule(self, exchange):
        refused = self.logged_in_problem(exchange)
        if refused is not None:
            return refused
        self.saved.append(exchange.body)
        if not self.parse_edits:
            return json_reply(200, {"success": True, "data": {}, "message": SAVED_MESSAGE})
        try:
            posted = json.loads(exchange.body)
        except ValueError:
            return failure(400, "bad request body")
        if not isinstance(posted, dict) or not isinstance(posted.get("rule"), dict):
            return failure(400, "bad request body")
        rule_id = posted.get("id")
        if not isinstance(rule_id, int) or rule_id not in self.rules:
            return failure(404, "rule not found")
        self.rules[rule_id] = posted["rule"]
        self._run_after_save(rule_id)
        return json_reply(200, {"success": True, "data": {"id": rule_id}, "message": SAVED_MESSAGE})
