# SPDX-License-Identifier: Apache-2.0
"""A callback for the tests of tarn.gateway: writes each task result of each host, as the module
returned it, to the JSON-lines file that TARN_RECORD names, beside the normal output."""

import json
import os

from ansible.plugins.callback import CallbackBase


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = "aggregate"
    CALLBACK_NAME = "tarn_record"
    CALLBACK_NEEDS_ENABLED = True

    def _record(self, result, status):
        line = dict(task=result._task.get_name(), host=result._host.get_name(), status=status, result=result._result)
        with open(os.environ["TARN_RECORD"], "a", encoding="utf-8") as out:
            out.write(json.dumps(line, default=str) + "\n")

    def v2_runner_on_ok(self, result):
        self._record(result, "ok")

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self._record(result, "failed")
