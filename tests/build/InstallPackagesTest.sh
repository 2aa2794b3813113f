#!/usr/bin/env bash
# scripts/install-packages.sh against stand-ins for dpkg-query, apt-get,
# sudo and id: nothing is installed when nothing is missing; as root it
# runs apt-get update, then install of the missing packages only, with the
# non-interactive front end; as another user the same through sudo, the
# front end on sudo's command line (sudo drops the environment); without
# sudo it stops with a clear message.
# InstallPackagesTest.sh SOURCE WORK
set -euo pipefail
source_dir="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/scripts" "$work/bin"
cp "$source_dir/scripts/install-packages.sh" "$work/scripts/"
cat > "$work/scripts/packages.txt" <<'LIST'
# a comment
present-one
missing-one   # trailing comment

missing-two
LIST
log="$work/calls.log"
stub() {  # stub NAME BODY
  printf '#!/usr/bin/env bash\n%s\n' "$2" > "$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stub dpkg-query 'for a in "$@"; do :; done; [ "$a" = present-one ] && printf "install ok installed"; exit 0'
stub apt-get 'echo "apt-get FRONTEND=${DEBIAN_FRONTEND:-} $*" >> '"$log"
stub sudo 'echo "sudo $1" >> '"$log"'; env -i PATH="$PATH" "$@"'
fail() { echo "FAIL: $*"; echo "--- calls:"; cat "$log" 2>/dev/null; exit 1; }

# As root.
stub id 'echo 0'
: > "$log"
PATH="$work/bin:$PATH" "$work/scripts/install-packages.sh" > /dev/null
expected="apt-get FRONTEND=noninteractive update -qq
apt-get FRONTEND=noninteractive install -y -qq --no-install-recommends missing-one missing-two"
[ "$(cat "$log")" = "$expected" ] || fail "as root"

# As another user: through sudo, the front end given to sudo.
stub id 'echo 1000'
: > "$log"
PATH="$work/bin:$PATH" "$work/scripts/install-packages.sh" > /dev/null
expected="sudo DEBIAN_FRONTEND=noninteractive
apt-get FRONTEND=noninteractive update -qq
sudo DEBIAN_FRONTEND=noninteractive
apt-get FRONTEND=noninteractive install -y -qq --no-install-recommends missing-one missing-two"
[ "$(cat "$log")" = "$expected" ] || fail "through sudo"

# Nothing missing: nothing run.
stub dpkg-query 'printf "install ok installed"'
: > "$log"
PATH="$work/bin:$PATH" "$work/scripts/install-packages.sh" > /dev/null
[ ! -s "$log" ] || fail "nothing missing"

# Not root and no sudo: a clear refusal. The search path holds only the
# stand-ins and the few tools the script needs, so a sudo installed on this
# machine stays out of sight.
stub dpkg-query 'exit 0'
rm "$work/bin/sudo"
mkdir -p "$work/tools"
for tool in bash dirname sed grep; do ln -s "$(command -v "$tool")" "$work/tools/$tool"; done
if out="$(PATH="$work/bin:$work/tools" "$work/scripts/install-packages.sh" 2>&1)"; then
  fail "no sudo: succeeded"
fi
case "$out" in
  *"missing packages: present-one missing-one missing-two; run as root or install sudo"*) ;;
  *) fail "no sudo: $out" ;;
esac
[ ! -s "$log" ] || fail "no sudo: apt-get was run"
: > "$log"
rm -rf "$work"
echo "install-packages.sh: root, sudo, nothing missing, no sudo: ok"
