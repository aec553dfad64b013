#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The job of one tarn-block add run, written the way a user would without the tool: one curl
# process per request, the session in a cookie file, the sender list edited with jq.
#
# usage: TARN_USER=name TARN_PASSWORD=secret baseline-curl-jq.sh HOST CACERT RULE_ID EMAIL
# Prints the gateway's answer to edit-rule. The account comes from the environment so that the
# password appears on no command line.
set -eu

if [ $# -ne 4 ]; then
    echo "usage: TARN_USER=name TARN_PASSWORD=secret $0 HOST CACERT RULE_ID EMAIL" >&2
    exit 2
fi
host=$1 cacert=$2 id=$3 email=$4
base="https://$host"

jar=$(mktemp)
trap 'rm -f "$jar"' EXIT

gateway() {
    curl -sS --fail-with-body --noproxy '*' --cacert "$cacert" -b "$jar" -c "$jar" "$@"
}

# The anti-forgery token is the value of the TARN-XSRF-TOKEN cookie (field 7 of the jar).
token() {
    awk -F '\t' '$6 == "TARN-XSRF-TOKEN" { value = $7 } END { print value }' "$jar"
}

api() {
    gateway -H "Tarn-Xsrf-Token: $(token)" -H "Origin: $base" -H "Referer: $base/en_US/" \
        -H "Content-Type: application/json" "$@"
}

gateway -o /dev/null "$base/web/api/get-auth-info?session_autorenew=false"

jq -nc '{username: env.TARN_USER, password: env.TARN_PASSWORD, session_autorenew: false}' |
    api -o /dev/null --data-binary @- "$base/web/api/user-login"

api -o /dev/null "$base/web/api/get-session-info"

# Add the address to the "m" list of the first group that has one, unless some group lists it
# already; with no such group, append a new one.
api "$base/web/api/get-rule?id=$id" |
    jq -c --arg email "$email" --argjson id "$id" '
        .data.rule
        | (.belongingCriteria.sender // []) as $senders
        | if any($senders[]; (.m? // []) | any(. == $email)) then .
          else ([$senders | to_entries[] | select(.value | has("m")) | .key] | first) as $at
               | if $at == null
                 then .belongingCriteria.sender = $senders + [{d: "Added by script", m: [$email]}]
                 else .belongingCriteria.sender[$at].m += [$email]
                 end
          end
        | {id: $id, rule: .}' |
    api --data-binary @- "$base/web/api/edit-rule"
echo
