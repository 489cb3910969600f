#!/usr/bin/env python3
"""Local stand-ins of the servers the program talks to: the maker's server,
the classic data service, the second data service (login and data on one
port) and the broker API. Standard library only.

    standin_server.py <folder>

Listens on 127.0.0.1 on free ports, one per service, and writes them to
<folder>/ports.txt ("<service> <port>" lines; written last, so that its
presence says the servers are ready). A test writes the reply table
<folder>/replies.txt, read afresh for every request: one row per line, tab
separated, the first matching row answers:

    service  method  path  status  auth  delay_ms  action  body_file  headers

  service   lantry, pellido, pellido2, broker or quote (the quote pages)
  path      path and query as sent; each "*" matches any run of characters
  auth      "-", or "user:password": a request without that Basic
            Authorization gets 401 with WWW-Authenticate: Basic
  action    reply    the status, headers and body
            drop     resets the connection without a reply
            cut      announces twice the body's length, sends the body and
                     closes the connection
            half     announces no length, sends the first half of the body
                     and closes the connection (a reply cut mid-body that
                     only its own text can tell)
            badstatus  a status line whose code is text
            hang     reads the request and never answers; the connection
                     closes after delay_ms (30 s when 0), or when the
                     client closes it
            over     announces half the body's length, sends the whole
                     body and keeps the connection open as hang does
            huge     announces 200,000,000 bytes and sends them as fast
                     as the client takes them, until it closes
            stall    sends the status, the headers (the whole body's
                     length) and half the body, then nothing; closes
                     after delay_ms (30 s when 0)
            watch    replies as reply does after delay_ms, unless the
                     client ends its side of the connection first: then
                     it closes without a reply (a connection the client
                     shut down gets no answer)
  body_file "-" (empty) or a file name in the folder
  headers   "-" or "Name: value|Name: value"

Every connection is noted in <folder>/connections.txt: "open" when it is
accepted, "closed <body bytes sent>" when it ends (a test counts the
connections a client still holds, and what it took of a huge body).

Beside the services a port where nothing listens ("closed") stands for a
server that refuses the connection.

Every request is appended to <folder>/requests.txt as one tab-separated
line: service, method, path and query, HTTP version, User-Agent,
Authorization, Content-Type, and the body in hexadecimal. A request that
matches no row gets 404.

A row that gives a Date header replaces the server's own (a clock that is
off). Beside them a plain listening socket ("reference") stands for the
public host that the network diagnosis connects to: it accepts and closes.

Beside them, when pyftpdlib is installed, the FTP list server ("ftplist"):
the account vmlist / ftp2002dls sees <folder>/ftp as its root, for passive
and active listings.
"""
import base64
import http.server
import os
import socket
import socketserver
import struct
import sys
import threading
import time

SERVICES = ("lantry", "pellido", "pellido2", "broker", "quote")


def clean(text):
    return (text or "").replace("\t", " ").replace("\r", " ").replace("\n", " ")


class Folder:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def rows(self):
        try:
            with open(os.path.join(self.path, "replies.txt"), encoding="utf-8") as table:
                lines = table.read().splitlines()
        except FileNotFoundError:
            return []
        rows = []
        for line in lines:
            fields = line.split("\t")
            if len(fields) != 9 or line.startswith("#"):
                continue
            rows.append(dict(zip(("service", "method", "path", "status", "auth", "delay", "action",
                                  "body", "headers"), fields)))
        return rows

    def body(self, name):
        if name == "-":
            return b""
        with open(os.path.join(self.path, name), "rb") as data:
            return data.read()

    def note_connection(self, line):
        with self.lock, open(os.path.join(self.path, "connections.txt"), "a", encoding="utf-8") as log:
            log.write(line + "\n")

    def log(self, fields):
        line = "\t".join(fields) + "\n"
        with self.lock, open(os.path.join(self.path, "requests.txt"), "a", encoding="utf-8") as log:
            log.write(line)


def matches(row, service, method, path):
    if row["service"] != service or row["method"] != method:
        return False
    # Each "*" stands for any run of characters; the pieces between them
    # must follow one another in the path.
    pieces = row["path"].split("*")
    if len(pieces) == 1:
        return path == row["path"]
    if not path.startswith(pieces[0]):
        return False
    at = len(pieces[0])
    for piece in pieces[1:-1]:
        found = path.find(piece, at)
        if found < 0:
            return False
        at = found + len(piece)
    return path.endswith(pieces[-1]) and len(path) - len(pieces[-1]) >= at


def make_handler(service, folder):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def setup(self):
            super().setup()
            self.body_sent = 0
            folder.note_connection("open")

        def finish(self):
            try:
                super().finish()
            except OSError:
                pass
            finally:
                folder.note_connection("closed %d" % self.body_sent)

        def answer(self, status, headers, body, length=None):
            self.log_request(status)
            self.send_response_only(status)
            self.send_header("Server", self.version_string())
            if not any(name.lower() == "date" for name, _ in headers):
                self.send_header("Date", self.date_time_string())
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body) if length is None else length))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()

        def hold_and_close(self, seconds):
            # A server that took the request and went silent: the client
            # must end the wait itself. A client that lets go is seen at
            # once (its close, or anything more it sends).
            self.close_connection = True
            self.connection.settimeout(seconds)
            try:
                self.connection.recv(1)
            except OSError:
                pass
            self.connection.close()

        def client_left_within(self, seconds):
            # True when the client ended its side of the connection (its
            # close or shutdown) within the seconds; what it sent stays
            # unread.
            self.connection.settimeout(seconds)
            try:
                return self.connection.recv(1, socket.MSG_PEEK) == b""
            except OSError:
                return False
            finally:
                self.connection.settimeout(None)

        def send_huge(self, status):
            self.close_connection = True
            self.send_response_only(status)
            self.send_header("Content-Length", "200000000")
            self.end_headers()
            self.wfile.flush()
            chunk = b"h" * 65536
            try:
                while self.body_sent < 200000000:
                    self.body_sent += self.connection.send(chunk)
            except OSError:
                pass

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            request_body = self.rfile.read(length) if length else b""
            folder.log((service, self.command, clean(self.path), clean(self.request_version),
                        clean(self.headers.get("User-Agent")), clean(self.headers.get("Authorization")),
                        clean(self.headers.get("Content-Type")), request_body.hex()))
            row = next((r for r in folder.rows() if matches(r, service, self.command, self.path)), None)
            if row is None:
                self.answer(404, [("Content-Type", "text/plain")], b"no reply row")
                return
            hold = (int(row["delay"] or 0) or 30000) / 1000.0
            if row["action"] == "hang":
                self.hold_and_close(hold)
                return
            if row["action"] == "huge":
                self.send_huge(int(row["status"]))
                return
            if row["action"] == "over":
                body = folder.body(row["body"])
                self.send_response_only(int(row["status"]))
                self.send_header("Content-Length", str(len(body) // 2))
                self.end_headers()
                self.wfile.write(body)
                self.wfile.flush()
                self.body_sent = len(body)
                self.hold_and_close(hold)
                return
            if row["action"] == "stall":
                body = folder.body(row["body"])
                self.send_response_only(int(row["status"]))
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[:len(body) // 2])
                self.wfile.flush()
                self.hold_and_close(hold)
                return
            if row["action"] == "watch":
                if self.client_left_within(int(row["delay"] or 0) / 1000.0):
                    self.close_connection = True
                    return
            else:
                time.sleep(int(row["delay"] or 0) / 1000.0)
            if row["auth"] != "-":
                expected = "Basic " + base64.b64encode(row["auth"].encode("latin-1")).decode("ascii")
                if self.headers.get("Authorization") != expected:
                    self.answer(401, [("WWW-Authenticate", 'Basic realm="velmora"'),
                                      ("Content-Type", "text/plain")], b"authorization required")
                    return
            action = row["action"]
            if action == "drop":
                # A reset, not an orderly end: the client sees the
                # connection broken before any reply.
                self.close_connection = True
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.connection.close()
                return
            body = folder.body(row["body"])
            headers = []
            if row["headers"] != "-":
                for item in row["headers"].split("|"):
                    name, _, value = item.partition(":")
                    headers.append((name.strip(), value.strip()))
            if action == "cut":
                self.close_connection = True
                self.answer(int(row["status"]), headers, body, length=2 * len(body) + 1)
                self.connection.shutdown(2)
                return
            if action == "half":
                self.close_connection = True
                self.log_request(int(row["status"]))
                self.send_response_only(int(row["status"]))
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body[:len(body) // 2])
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            if action == "badstatus":
                self.wfile.write(b"HTTP/1.1 abc Unknown\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
                self.close_connection = True
                return
            self.answer(int(row["status"]), headers, body)

        do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any

    return Handler


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def start_reference_listener():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)

    def accept_and_close():
        while True:
            connection, _ = listener.accept()
            connection.close()

    threading.Thread(target=accept_and_close, daemon=True).start()
    return listener.getsockname()[1]


def free_port():
    # A port that was free a moment ago and where nothing listens now.
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def start_ftp_list_server(path):
    try:
        from pyftpdlib.authorizers import DummyAuthorizer
        from pyftpdlib.handlers import FTPHandler
        from pyftpdlib.servers import FTPServer
    except ImportError:
        return None
    import logging
    logging.basicConfig(level=logging.ERROR)
    logging.getLogger("pyftpdlib").setLevel(logging.ERROR)
    root = os.path.join(path, "ftp")
    os.makedirs(root, exist_ok=True)
    authorizer = DummyAuthorizer()
    authorizer.add_user("vmlist", "ftp2002dls", root, perm="elr")
    handler = type("ListHandler", (FTPHandler,), {"authorizer": authorizer, "banner": "stand-in"})
    server = FTPServer(("127.0.0.1", 0), handler)
    server.server_address = server.address
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    folder = Folder(sys.argv[1])
    servers = []
    for service in SERVICES:
        server = Server(("127.0.0.1", 0), make_handler(service, folder))
        servers.append((service, server))
        threading.Thread(target=server.serve_forever, daemon=True).start()
    ftp = start_ftp_list_server(folder.path)
    if ftp:
        servers.append(("ftplist", ftp))
    ports = "".join("%s %d\n" % (service, server.server_address[1]) for service, server in servers)
    ports += "reference %d\n" % start_reference_listener()
    ports += "closed %d\n" % free_port()
    temporary = os.path.join(folder.path, "ports.tmp")
    with open(temporary, "w") as out:
        out.write(ports)
    os.rename(temporary, os.path.join(folder.path, "ports.txt"))
    threading.Event().wait()


if __name__ == "__main__":
    main()
