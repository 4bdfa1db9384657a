"""The review server's HTTP side: every request must start with the server's token, as in /TOKEN/..., or it is
refused with 403 before anything else is looked at; then a fixed set of routes, each handed to the ReviewSite.

Routes under /TOKEN/: "" (the page), the page's own assets, files/PATH (a file of the output folder), and
api/scans/N (GET the viewer's data), api/scans/N/landmarks (POST: save the fix), api/scans/N/apply (POST: run the
scan with it), api/ratings (POST: one rating).
"""
import http.server
import json
import pathlib
import secrets
import shutil
import sys
import traceback

from report.report_failure import ReportFailure

from review.request_faults import Conflict, NotFound
from review.served_paths import Refused

HERE = pathlib.Path(__file__).parent
ASSETS = {
    "review_page.js": (HERE / "review_page.js", "text/javascript; charset=utf-8"),
    "review_page.css": (HERE / "review_page.css", "text/css; charset=utf-8"),
    "vendor/niivue.umd.js": (HERE / "vendor" / "niivue.umd.js", "text/javascript; charset=utf-8"),
}
PAGE_ADDITIONS = HERE / "review_panel.html"
LARGEST_BODY = 64 * 1024
FILE_TYPES = {".gz": "application/gzip", ".png": "image/png", ".json": "application/json", ".txt": "text/plain",
              ".tsv": "text/tab-separated-values", ".html": "text/html; charset=utf-8"}


class ReviewServer(http.server.ThreadingHTTPServer):
    # Stopping waits for the requests being answered (an apply takes seconds), so none is cut off half done.
    daemon_threads = False
    block_on_close = True

    def __init__(self, port, site, token, idle_seconds=30):
        """`idle_seconds`: how long a connection may send nothing before it is closed, so that neither a client
        that stops halfway nor one left open holds a thread, or stopping the server, for longer."""
        self.site = site
        self.token = token
        self.idle_seconds = idle_seconds
        super().__init__(("127.0.0.1", port), ReviewRequest)


class ReviewRequest(http.server.BaseHTTPRequestHandler):
    server_version = "tessaloid-review"
    sys_version = ""

    def setup(self):
        self.timeout = self.server.idle_seconds
        super().setup()

    def log_message(self, format, *arguments):
        """Only refusals and failures are told (on standard error); a served file is not news."""

    def _answer(self):
        method = self.command
        stranger = self._why_not_from_this_server()
        if stranger:
            self._send_text(403, f"forbidden: {stranger}")
            return
        route = self._route_after_token()
        if route is None:
            self._send_text(403, "forbidden: this server needs the token of the address it printed")
            return
        try:
            self._dispatch(method, route)
        except Refused as refusal:
            self._send_text(403, f"refused: {refusal}")
        except NotFound as missing:
            self._send_text(404, str(missing))
        except Conflict as conflict:
            self._send_text(409, str(conflict))
        except (ValueError, ReportFailure) as fault:
            self._send_text(400, str(fault))
        except OSError as error:
            self._send_text(500, f"{error.filename + ': ' if error.filename else ''}{error.strerror or error}")
        except Exception:
            # A fault of the server itself: its trace is for whoever runs it, the client is only told it failed.
            traceback.print_exc(file=sys.stderr)
            self._send_text(500, "the server failed on this request: its standard error tells why")

    # Every method goes through the token first, so that even one the server has no use for gets 403 without it.
    # HEAD is left to the base class (501): answered here it would carry a body.
    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = _answer

    def _why_not_from_this_server(self):
        """Why the request did not come from a page of this server, or None. The Host stops a page of another
        site whose name is made to lead to 127.0.0.1; the Origin, which browsers send with a POST, stops a page
        of another site (or a file of the output folder, sandboxed to no origin) from writing through the API."""
        port = self.server.server_address[1]
        hosts = {f"127.0.0.1:{port}", f"localhost:{port}"}
        if self.headers.get("Host", "").lower() not in hosts:
            return f"this server answers to 127.0.0.1:{port} or localhost:{port} only"
        origin = self.headers.get("Origin")
        if self.command != "GET" and origin is not None and origin.lower() not in {f"http://{host}" for host in hosts}:
            return "a request from a page of another site"
        return None

    def _route_after_token(self):
        """The path after /TOKEN/ (its query left off), or None when the token is not there. "/TOKEN" alone is
        refused too: the page's relative links would lose the token from it."""
        path = self.path.split("?", 1)[0]
        token, slash, route = path[1:].partition("/")
        if not path.startswith("/") or not slash:
            return None
        if not secrets.compare_digest(token.encode("utf-8", "replace"), self.server.token.encode("utf-8")):
            return None
        return route

    def _dispatch(self, method, route):
        site = self.server.site
        parts = route.split("/")
        if method == "GET" and route == "":
            additions = PAGE_ADDITIONS.read_text(encoding="utf-8")
            self._send(200, site.page(additions).encode("utf-8"), "text/html; charset=utf-8")
        elif method == "GET" and route in ASSETS:
            path, kind = ASSETS[route]
            self._send_file(path, kind)
        elif method == "GET" and parts[0] == "files":
            path = site.output_file(route[len("files/"):])
            # The output folder's files are data, not this server's pages: a page among them runs with no origin,
            # so its scripts cannot reach the API.
            self._send_file(path, FILE_TYPES.get(pathlib.Path(path).suffix, "application/octet-stream"),
                            {"Content-Security-Policy": "sandbox"})
        elif method == "GET" and len(parts) == 3 and parts[:2] == ["api", "scans"]:
            self._send_json(site.scan_view(parts[2]))
        elif method == "POST" and len(parts) == 4 and parts[:2] == ["api", "scans"] and parts[3] == "landmarks":
            self._send_json(site.save(parts[2], self._json_body()))
        elif method == "POST" and len(parts) == 4 and parts[:2] == ["api", "scans"] and parts[3] == "apply":
            self._send_json(site.apply(parts[2]))
        elif method == "POST" and route == "api/ratings":
            self._send_json(site.rate(self._json_body()))
        else:
            self._send_text(404, f"nothing at {method} {route}")

    def _json_body(self):
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            raise ValueError("a request body needs its Content-Length") from None
        if not 0 < length <= LARGEST_BODY:
            raise ValueError(f"a request body must hold 1 to {LARGEST_BODY} bytes")
        try:
            body = self.rfile.read(length)
        except TimeoutError:
            raise ValueError(f"the request body did not come: {length} bytes were announced") from None
        if len(body) < length:
            raise ValueError(f"the request body ended before its {length} bytes")
        try:
            return json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError) as error:
            raise ValueError(f"the request body is not JSON: {error}") from None
        except RecursionError:
            raise ValueError("the request body is JSON nested too deeply") from None

    def _send_json(self, value):
        self._send(200, (json.dumps(value) + "\n").encode("utf-8"), "application/json")

    def _send_text(self, status, text):
        if status >= 400:
            # A body the request may still hold unread would be taken for the next request on the connection.
            self.close_connection = True
            print(f"tessaloid-review: {status} for {self.command} {self._shown_path()}: {text}", file=sys.stderr)
        self._send(status, (text + "\n").encode("utf-8"), "text/plain; charset=utf-8")

    def _shown_path(self):
        """The request's path with the token, if it is there, left out of the server's messages."""
        return self.path.replace(self.server.token, "TOKEN")

    def _send(self, status, body, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def end_headers(self):
        # On every answer, refusals and the base class's errors included: the token in the address is never sent
        # on as a Referer, and no file is taken by the browser for another type than the one given.
        self.send_header("Referrer-Policy", "no-referrer")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def _send_file(self, path, kind, headers=None):
        with open(path, "rb") as stream:
            size = stream.seek(0, 2)
            stream.seek(0)
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(size))
            for name, value in (headers or {}).items():
                self.send_header(name, value)
            # Files are named with their time (?v=...) by the page, so a cached copy is never a stale one.
            self.send_header("Cache-Control", "private, max-age=3600")
            self.end_headers()
            shutil.copyfileobj(stream, self.wfile)

