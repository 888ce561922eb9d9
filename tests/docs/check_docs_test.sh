#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/check-docs on small pages of its own: a page whose examples and links are all sound
# passes and runs every marked example; a page with one fault fails and names it.
#   usage: tests/docs/check_docs_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-docs
pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
failures=0

cat >"$pages/linked.md" <<'EOF'
# Linked

## 模式 Patterns
EOF

# Every kind of example and link, each sound: console output with "...", a script that uses the
# file a hidden step made, a fence in a list item, an example marked not to run that would fail.
cat >"$pages/good.md" <<'EOF'
# Good

```console
$ printf 'one\ntwo\nthree\n'
one
...
three
$ printf 'a\nb\n'
a
...
b
$ jiami-cli --version
...
```

<!-- check-docs: printf 'made\n' > hidden.txt -->

```sh
test "$(cat hidden.txt)" = made
jiami-cli encrypt --pad hidden.txt hidden.jiami
```

- In a list:

  ```console
  $ cat hidden.txt
  made
  ```

```sh no-run
exit 3
```

```text
jiami-cli is shown here as text, never run
```

[a heading here](#good) [another page](linked.md) [its Chinese heading](linked.md#模式-patterns)
[the web](https://example.invalid/)
EOF

out=$("$check" "$build" "$pages/good.md" 2>&1) || {
    echo "FAIL: a sound page did not pass:"
    echo "$out"
    failures=$((failures + 1))
}
# One console example per command shown (three here, one in the list), the hidden step and the
# script: six steps.
grep -q '^check-docs: 6 examples ran as shown' <<<"$out" || {
    echo "FAIL: the sound page did not run each of its six steps: $out"
    failures=$((failures + 1))
}

# Each faulty page: its text, and what the error must say.
faulty() {
    local name=$1 expected=$2 page=$pages/$1.md
    cat >"$page"
    local status=0
    out=$(CHECK_DOCS_TIMEOUT=2 "$check" "$build" "$page" 2>&1) || status=$?
    if [ "$status" -ne 1 ] || ! grep -qF -- "$expected" <<<"$out"; then
        echo "FAIL: $name: status $status (1 expected), and the output should say \"$expected\":"
        echo "$out"
        failures=$((failures + 1))
    fi
}

faulty failing-script "ended with status 3" <<'EOF'
```sh
true
exit 3
```
EOF
faulty failing-command "ended with status 2" <<'EOF'
```console
$ jiami-cli no-such-command
```
EOF
faulty other-output "the output differs from the page's" <<'EOF'
```console
$ echo two
three
```
EOF
faulty indented-example "an example in an indented block" <<'EOF'
Run:

    jiami-cli key
EOF
faulty unmarked-fence "an example in a fence without a language" <<'EOF'
```
jiami-cli key
```
EOF
faulty missing-page "a link to nowhere.md, which does not exist" <<'EOF'
[gone](nowhere.md)
EOF
faulty missing-anchor "has no heading with that anchor" <<'EOF'
[gone](linked.md#no-such-heading)
EOF
faulty open-fence "a fence that is never closed" <<'EOF'
```text
never closed
EOF
faulty slow-example "stopped after 2 s" <<'EOF'
```sh
sleep 30
```
EOF

if [ "$failures" -ne 0 ]; then
    echo "check_docs_test: $failures of the cases failed"
    exit 1
fi
echo "check_docs_test: the sound page passed and each faulty page failed naming its fault"
