#!/usr/bin/env bash
# A real catalogue server to play and test against: Debian's nginx on a loopback port, over HTTPS
# with a self-signed certificate made at start-up, serving a sample catalogue of six apps with
# their icons (PNGs generated here) and answering the game's POST to /moreapps/appList/list,
# with the CORS header a browser needs to read the replies from another origin (the browser game).
#
#   scripts/catalogue-server.sh [--dir DIR] [--port PORT] [--lifetime SECONDS] [--background]
#   scripts/catalogue-server.sh --stop DIR
#
# It prints the two lines that point the game at it, ready for `export` or `env`:
#   VORLAND_MOREAPPS_URL=https://127.0.0.1:PORT/moreapps/appList/list
#   VORLAND_EXTRA_CA_FILE=DIR/ca.pem
# e.g.   eval "$(scripts/catalogue-server.sh --background | sed 's/^/export /')"; scripts/play.sh
#
# DIR (default: a new temporary folder) holds the certificate, the site, the logs and nginx.pid.
# PORT defaults to a free one. The server listens on 127.0.0.1 only and stops by itself after
# SECONDS (default 3600); in the foreground Ctrl-C stops it too. --background returns once the
# server answers, leaving it running; --stop DIR stops the server of that folder.
set -euo pipefail

dir=""
port=""
lifetime=3600
background=0
stop=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --dir) dir="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --lifetime) lifetime="$2"; shift 2 ;;
    --background) background=1; shift ;;
    --stop) stop="$2"; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "catalogue-server.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

stop_server() {
  local pidfile="$1/nginx.pid"
  [[ -f "$pidfile" ]] || return 0
  local pid
  pid="$(cat "$pidfile" 2>/dev/null || true)"
  [[ -n "$pid" ]] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}

if [[ -n "$stop" ]]; then
  stop_server "$stop"
  exit 0
fi

nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
[[ -x "$nginx_bin" ]] || { echo "catalogue-server.sh: nginx is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
[[ "$lifetime" =~ ^[0-9]+$ && "$lifetime" -gt 0 ]] || { echo "catalogue-server.sh: bad --lifetime" >&2; exit 2; }

[[ -n "$dir" ]] || dir="$(mktemp -d "${TMPDIR:-/tmp}/catalogue-server.XXXXXX")"
mkdir -p "$dir/www/icons" "$dir/tmp"
dir="$(cd "$dir" && pwd)"
chmod 755 "$dir" "$dir/www" "$dir/www/icons"

if [[ -z "$port" ]]; then
  port="$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
fi

# The certificate: self-signed, for the loopback names, made anew at every start.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
  -keyout "$dir/key.pem" -out "$dir/ca.pem" >/dev/null 2>&1

# The icons and the catalogue.
/usr/bin/python3 - "$dir/www" "$port" <<'PY'
import json, struct, sys, zlib, math
www, port = sys.argv[1], sys.argv[2]
apps = [
    ("city-drift", "City Drift Kings", "Slide through neon streets at night", (0.93, 0.30, 0.55)),
    ("truck-hauler", "Truck Hauler 3D", "Long roads, heavy loads, tight corners", (0.95, 0.55, 0.10)),
    ("bike-stunt", "Bike Stunt Rush", "Flip, wheelie and land on rooftops", (0.20, 0.70, 0.35)),
    ("parking-master", "Parking Master", "Fit any car into any spot", (0.25, 0.50, 0.95)),
    ("police-chase", "Police Chase Highway", "Outrun the sirens on an endless road", (0.85, 0.15, 0.15)),
    ("offroad-hills", "Offroad Jeep Hills", "Climb muddy hills in a 4x4", (0.55, 0.40, 0.25)),
]
def png(w, h, pixel):
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            row += bytes(pixel(x, y))
        rows.append(bytes(row))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
def icon(color, k):
    n = 128
    def px(x, y):
        # A rounded tile in the app's colour, lit from the top, with a white wheel on it.
        cx, cy = x - n / 2 + 0.5, y - n / 2 + 0.5
        r = 22
        qx, qy = max(abs(cx) - (n / 2 - r), 0), max(abs(cy) - (n / 2 - r), 0)
        if math.hypot(qx, qy) > r:
            return (0, 0, 0, 0)
        shade = 1.15 - 0.45 * y / n
        d = math.hypot(cx, cy + 6)
        if 26 < d < 38 or d < 8 or (d < 38 and abs(math.atan2(cy + 6, cx) * 3 / math.pi + k) % 2 < 0.12):
            return (255, 255, 255, 255)
        return tuple(min(255, int(c * 255 * shade)) for c in color) + (255,)
    return png(n, n, px)
base = "https://127.0.0.1:%s" % port
out = []
for i, (slug, name, info, color) in enumerate(apps):
    open("%s/icons/%s.png" % (www, slug), "wb").write(icon(color, i * 0.3))
    out.append({"id": str(101 + i), "appName": name, "appInfo": info,
                "appUrl": "https://play.google.com/store/apps/details?id=com.lumeno." + slug.replace("-", "."),
                "appIcon": " %s/icons/%s.png " % (base, slug), "appBanner": "", "createdDate": "2024-0%d-01" % (i + 1)})
open("%s/list.json" % www, "w").write(json.dumps({"status": 1, "output": out}, separators=(",", ":")))
PY
chmod 644 "$dir"/www/list.json "$dir"/www/icons/*.png "$dir/ca.pem"

cat > "$dir/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
events { worker_connections 64; }
http {
  access_log $dir/access.log;
  client_body_temp_path $dir/tmp/body;
  proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  types { image/png png; application/json json; }
  server {
    listen 127.0.0.1:$port ssl;
    server_name localhost;
    ssl_certificate $dir/ca.pem;
    ssl_certificate_key $dir/key.pem;
    root $dir/www;
    client_max_body_size 4k;
    # The browser game fetches from the page's origin, another than this server's: CORS lets it
    # read the replies (a form POST and image GETs need no preflight).
    add_header Access-Control-Allow-Origin "*" always;
    location = /moreapps/appList/list {
      limit_except POST { deny all; }
      default_type application/json;
      # The static file module answers only GET; the reply file is served through this redirect.
      error_page 405 =200 /list.json;
      try_files /none =405;
    }
    location = /list.json { internal; }
    location /icons/ { }
    location / { return 404; }
  }
}
CONF

setsid "$nginx_bin" -p "$dir" -c "$dir/nginx.conf" </dev/null >>"$dir/nginx.out" 2>&1 &
nginx_pid=$!
# It stops by itself after the lifetime, whatever happens to this script.
setsid bash -c "sleep $lifetime; kill -TERM $nginx_pid 2>/dev/null" </dev/null >/dev/null 2>&1 &

up=0
for _ in $(seq 100); do
  if ! kill -0 "$nginx_pid" 2>/dev/null; then break; fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then up=1; break; fi
  sleep 0.05
done
if [[ "$up" != 1 ]]; then
  echo "catalogue-server.sh: nginx did not start (see $dir/error.log, $dir/nginx.out)" >&2
  cat "$dir/nginx.out" "$dir/error.log" >&2 2>/dev/null || true
  kill -TERM "$nginx_pid" 2>/dev/null || true
  exit 1
fi
echo "$nginx_pid" > "$dir/nginx.pid"

echo "VORLAND_MOREAPPS_URL=https://127.0.0.1:$port/moreapps/appList/list"
echo "VORLAND_EXTRA_CA_FILE=$dir/ca.pem"
if [[ "$background" == 1 ]]; then exit 0; fi
trap 'kill -TERM "$nginx_pid" 2>/dev/null || true' INT TERM EXIT
wait "$nginx_pid" || true
