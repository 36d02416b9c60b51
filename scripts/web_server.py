#!/usr/bin/python3
"""Serves the browser build as a static host should (scripts/web.sh --serve runs it).

    web_server.py DIR PORT [--host ADDR] [--https]

- Content types the browser insists on: application/wasm (so the module compiles while it
  downloads), application/manifest+json, text/javascript, image/png...
- gzip when the client accepts it, for everything but the PNGs (already compressed); the
  compressed copy is made once per file version.
- Cache headers: index.html and the service worker (sw.js) are "no-cache" (always asked again,
  so a new build is seen at once); the rest may be kept but is revalidated (ETag, 304 when
  unchanged).
- With --https a self-signed certificate is made at start (openssl, into a temporary folder
  removed on exit) for localhost, 127.0.0.1 and ADDR: a phone's browser gives motion events only
  to a secure page. Accept the certificate's warning once on the phone.
Only GET and HEAD; paths outside DIR answer 404.
"""
import argparse
import gzip
import hashlib
import http.server
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
    '.jsonl': 'text/plain; charset=utf-8',
    '.png': 'image/png',
    '.txt': 'text/plain; charset=utf-8',
}
NO_CACHE = {'index.html', 'sw.js'}
NOT_COMPRESSED = {'.png'}


class Handler(http.server.BaseHTTPRequestHandler):
    root = '.'
    compressed = {}  # (path, mtime_ns, size) -> gzip bytes
    protocol_version = 'HTTP/1.1'

    def log_message(self, fmt, *args):
        sys.stderr.write('web_server: %s %s\n' % (self.address_string(), fmt % args))

    def do_HEAD(self):
        self.answer(head=True)

    def do_GET(self):
        self.answer(head=False)

    def answer(self, head):
        path = self.path.split('?', 1)[0].split('#', 1)[0]
        name = path.lstrip('/') or 'index.html'
        if name.endswith('/'):
            name += 'index.html'
        full = os.path.realpath(os.path.join(self.root, name))
        if not full.startswith(self.root + os.sep) or not os.path.isfile(full):
            self.send_error(404)
            return
        st = os.stat(full)
        ext = os.path.splitext(full)[1].lower()
        etag = '"%x-%x"' % (st.st_mtime_ns, st.st_size)
        accepts_gzip = 'gzip' in self.headers.get('Accept-Encoding', '') and ext not in NOT_COMPRESSED
        if accepts_gzip:
            etag = etag[:-1] + '-gz"'
        headers = {
            'Content-Type': TYPES.get(ext, 'application/octet-stream'),
            'Cache-Control': 'no-cache' if os.path.basename(full) in NO_CACHE else 'public, max-age=0, must-revalidate',
            'ETag': etag,
            'Vary': 'Accept-Encoding',
            'X-Content-Type-Options': 'nosniff',
        }
        if self.headers.get('If-None-Match') == etag:
            self.send_response(304)
            for k, v in headers.items():
                if k != 'Content-Type':
                    self.send_header(k, v)
            self.end_headers()
            return
        if accepts_gzip:
            key = (full, st.st_mtime_ns, st.st_size)
            body = self.compressed.get(key)
            if body is None:
                with open(full, 'rb') as f:
                    body = gzip.compress(f.read(), compresslevel=9, mtime=0)
                if len(self.compressed) > 64:
                    self.compressed.clear()
                self.compressed[key] = body
            headers['Content-Encoding'] = 'gzip'
        else:
            with open(full, 'rb') as f:
                body = f.read()
        headers['Content-Length'] = str(len(body))
        self.send_response(200)
        for k, v in headers.items():
            self.send_header(k, v)
        self.end_headers()
        if not head:
            self.wfile.write(body)


def make_certificate(folder, host):
    names = ['DNS:localhost', 'IP:127.0.0.1']
    if host not in ('127.0.0.1', 'localhost', '0.0.0.0', ''):
        names.append(('IP:' if host.replace('.', '').isdigit() else 'DNS:') + host)
    if host == '0.0.0.0':
        # Every address of the machine a phone on the network may use.
        try:
            for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
                names.append('IP:' + info[4][0])
        except OSError:
            pass
    cert, key = os.path.join(folder, 'cert.pem'), os.path.join(folder, 'key.pem')
    subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
                    '-days', '30', '-subj', '/CN=Vorland Highway (local)',
                    '-addext', 'subjectAltName=' + ','.join(dict.fromkeys(names))],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def stop(*_):
    raise KeyboardInterrupt


def main():
    p = argparse.ArgumentParser(description='Serves the browser build.')
    p.add_argument('dir')
    p.add_argument('port', type=int)
    p.add_argument('--host', default='127.0.0.1')
    p.add_argument('--https', action='store_true')
    a = p.parse_args()
    Handler.root = os.path.realpath(a.dir)
    # Stopped by a signal as by Ctrl+C, so the certificate's folder goes too.
    signal.signal(signal.SIGTERM, stop)
    server = http.server.ThreadingHTTPServer((a.host, a.port), Handler)
    folder = None
    try:
        scheme = 'http'
        if a.https:
            folder = tempfile.mkdtemp(prefix='vorland-cert-')
            cert, key = make_certificate(folder, a.host)
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert, key)
            server.socket = context.wrap_socket(server.socket, server_side=True)
            scheme = 'https'
        shown = '127.0.0.1' if a.host == '0.0.0.0' else a.host
        print('Vorland Highway in a browser: %s://%s:%d/' % (scheme, shown, server.server_address[1]), flush=True)
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
        if folder:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
