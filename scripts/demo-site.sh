#!/usr/bin/env bash
# A demo site on loopback (see docs/site.md): the server in mode 2 with one
# network controller played by the controller simulator, which keeps its
# link alive, raises a fire alarm on the one placed device after 20 s and
# then takes commands typed here; and the client, all in a temporary copy
# of the application folder.  Everything ends after the time limit
# (seconds, first argument, default 300) or at Ctrl-C.  Nothing leaves
# 127.0.0.1.
source "$(dirname "$0")/common.sh"

limit="${1:-300}"
case "$limit" in
    ''|*[!0-9]*) echo "usage: $0 [seconds, 10-3600]" >&2; exit 2 ;;
esac
[ "$limit" -ge 10 ] && [ "$limit" -le 3600 ] || { echo "usage: $0 [seconds, 10-3600]" >&2; exit 2; }

zyn_install_missing
if [ ! -f "$ZYN_BUILD/CMakeCache.txt" ]; then
    cmake -S "$ZYN_ROOT" -B "$ZYN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$ZYN_BUILD" --target ZynServer ZynFireClient zyn_controller_sim

site="$(mktemp -d -t zyn-demo-site-XXXXXX)"
cp -a "$ZYN_BUILD/app/." "$site/"
echo "Demo site: $site"

# Server and client share config.ini: mode 2, beacon and server on loopback.
cat > "$site/config.ini" <<'EOF'
[System]
mode=2
[Network]
BeaconAddress=127.0.0.1
[Setting]
ServerIP=127.0.0.1
EOF

# The demo account demo/demo (type Local) and the default operator password,
# in the account file's stored form (base64 three times); this folder only.
printf 'user|demo|demo|Local\nClientConnect|0\nPassWord|qzw\n' | base64 -w0 | base64 -w0 | base64 -w0 \
    > "$site/FireServerInfo.cfg"
chmod 600 "$site/FireServerInfo.cfg"

# Controller 1 of the Orvx series, the simulator on 127.0.0.1, as the
# server's controller dialog writes it in mode 2 (the server's own port).
sqlite3 "$site/ZynServerSet.db" \
    "Insert Into ServerControllerInfo (ControllerID, ControllerName, ControllerType, CommValue, IsOpenBefore)
     values (1, 'demo', 240, '0/127.0.0.1:9002', 1);"

# The client's published layout: two zone pictures with one smoke detector
# each.  Device numbers of the Orvx series: zone (6 digits), zone-local
# number (2) and device type (2), the code the controller reports.
mkdir -p "$site/Project/Client"
cp "$site/SysSet.xml" "$site/Project/Client/SysSet.xml"
cat > "$site/Project/Client/config.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <project name="demo" width="800" height="600">
    <zone name="一层" picpath="">
      <device controllerid="1" devicenumber="0000010101" deviceTypeid="1" zonenumber="000001" loopnumber="1" onecode="1" mark="一层 大厅" left="200" top="150" width="32" height="32" imageid="1" controllertype="240"/>
    </zone>
    <zone name="二层" picpath="">
      <device controllerid="1" devicenumber="0000020101" deviceTypeid="1" zonenumber="000002" loopnumber="1" onecode="2" mark="二层 走廊" left="400" top="250" width="32" height="32" imageid="1" controllertype="240"/>
    </zone>
  </project>
</Root>
EOF

pids=()
stop_all() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    echo "System log of the demo server (time, controller, event, text):"
    sqlite3 "$site/ZynServerSet.db" "Select atime, controller, Action, content From syslog" 2>/dev/null || true
    echo "The demo site stays in $site"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

(cd "$site" && exec ./ZynServer) &
pids+=($!)
for _ in $(seq 1 60); do
    port_open 5999 && break
    sleep 0.5
done
port_open 5999 || { echo "The server did not start listening on 5999" >&2; exit 1; }

(cd "$site" && exec ./ZynFireClient) &
pids+=($!)

echo "Log in at the client as demo / demo. The site ends in $limit s (Ctrl-C ends it now)."
echo "The simulator raises a fire on the device of 一层 in 20 s; then type its commands"
echo "here (help lists them), e.g.: fault 0000020101, fault-restore 0000020101, reset, quiet."
# In the foreground, reading the terminal; heartbeats keep the link normal
# for the whole run.
"$site/zyn_controller_sim" --id 1 --run "$limit" "wait 20" "fire 0000010101" || true
