#!/usr/bin/python3
"""The site's page and every department's page on a true phone: Debian's chromium driven over
its DevTools protocol (on a pipe, no extra library) with a device's metrics emulated, 400 CSS
pixels wide, mobile, so that the page's <meta viewport> applies as on a phone. Nothing may reach
past the viewport except inside a box that scrolls on its own (the heat maps, a wide table), the
document itself is no wider, and no word is broken inside: every word of the page's text lies on
one line."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from checks import check, run, finish

REPORT, FIXTURE = sys.argv[1], sys.argv[2]
WIDTH = 400
CHROMIUM = shutil.which("chromium")

MEASURE = r"""(() => {
  const width = document.documentElement.clientWidth;
  const scrolls = (e) => {
    for (let p = e.parentElement; p; p = p.parentElement) {
      const o = getComputedStyle(p).overflowX;
      if (o === "auto" || o === "scroll") return true;
    }
    return false;
  };
  const out = [];
  for (const e of document.body.querySelectorAll("*")) {
    const r = e.getBoundingClientRect();
    if ((r.width || r.height) && (r.right > width + 0.5 || r.left < -0.5) && !scrolls(e))
      out.push(e.tagName + (e.id ? "#" + e.id : "") + " " + Math.round(r.left) + ".." +
               Math.round(r.right));
  }
  const broken = [];
  let words = 0;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.parentElement.closest("svg, style, script")) continue;
    const re = /\S+/g;
    let m;
    while ((m = re.exec(n.data))) {
      words++;
      const range = document.createRange();
      range.setStart(n, m.index);
      range.setEnd(n, m.index + m[0].length);
      const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0)
                               .map((r) => Math.round(r.top)));
      if (tops.size > 1) broken.push(m[0]);
    }
  }
  return {width, scrollWidth: document.documentElement.scrollWidth, out: out.slice(0, 20),
          outCount: out.length, broken: broken.slice(0, 20), brokenCount: broken.length, words};
})()"""


class DevTools:
    """Chromium's DevTools protocol on --remote-debugging-pipe: JSON messages ended by NUL, ours
    on its fd 3, its answers on its fd 4."""

    def __init__(self, profile):
        to_child, self._write = os.pipe()
        self._read, from_child = os.pipe()
        self._process = subprocess.Popen(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--hide-scrollbars", f"--user-data-dir={profile}", "--remote-debugging-pipe",
             "about:blank"],
            pass_fds=(3, 4), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=lambda: self._child_fds(to_child, from_child))
        os.close(to_child)
        os.close(from_child)
        self._buffer = b""
        self._next = 0
        self.events = []

    @staticmethod
    def _child_fds(to_child, from_child):
        # Out of the way first, so that neither lands on the other's number; the child's
        # close_fds runs after this and keeps 3 and 4.
        high_in, high_out = os.dup(to_child) + 100, os.dup(from_child) + 100
        os.dup2(to_child, high_in)
        os.dup2(from_child, high_out)
        os.dup2(high_in, 3)
        os.dup2(high_out, 4)

    def _message(self):
        while b"\0" not in self._buffer:
            chunk = os.read(self._read, 65536)
            if not chunk:
                raise RuntimeError("chromium closed its DevTools pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._write, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._message()
            if answer.get("id") == self._next:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            self.events.append(answer)

    def wait_for(self, event, session):
        while True:
            for e in self.events:
                if e.get("method") == event and e.get("sessionId") == session:
                    self.events.remove(e)
                    return e
            self.events.append(self._message())

    def close(self):
        try:
            self.call("Browser.close")
        except (RuntimeError, OSError):
            pass
        self._process.wait(timeout=60)


def on_phone(tools, path):
    target = tools.call("Target.createTarget", url="about:blank")["targetId"]
    session = tools.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
    tools.call("Emulation.setDeviceMetricsOverride", session, width=WIDTH, height=850,
               deviceScaleFactor=2, mobile=True)
    tools.call("Emulation.setTouchEmulationEnabled", session, enabled=True)
    tools.call("Page.enable", session)
    tools.call("Page.navigate", session, url="file://" + path)
    tools.wait_for("Page.loadEventFired", session)
    result = tools.call("Runtime.evaluate", session, expression=MEASURE, returnByValue=True)
    tools.call("Target.closeTarget", targetId=target)
    return result["result"]["value"]


if not CHROMIUM:
    sys.exit("chromium is missing: scripts/deps.sh installs it")

with tempfile.TemporaryDirectory() as tmp:
    os.environ["XDG_DATA_HOME"] = tmp
    db = os.path.join(tmp, "DBEncuesta.mdb")
    run(FIXTURE, db, "1500", "31")
    site, folder = os.path.join(tmp, "informe.html"), os.path.join(tmp, "areas")
    # An earlier survey and a staff list: the change marks and the rate columns widen the
    # topics and the participation tables.
    earlier = os.path.join(tmp, "anterior.mdb")
    run(FIXTURE, earlier, "1200", "32", "100000", "p7-1")
    staff = os.path.join(tmp, "plantilla.csv")
    with open(staff, "w", encoding="utf-8") as f:
        f.write("Departamento;Planta;Turno;Plantilla\n" + "".join(
            f"{d};{p};{t};9\n" for d in range(1, 18) for p in range(1, 7)
            for t in (1, 2, 4, 5, 6, 7, 8)))
    run(REPORT, "--html", site, "--registro", os.path.join(tmp, "registro.json"),
        "--anterior", earlier, "--registro-anterior", os.path.join(tmp, "registro-ant.json"),
        "--plantilla", staff,
        "--titulo", "Encuesta de clima laboral, noviembre de 2026", "--por", "Departamento",
        "--por", "Planta", "--carpeta", folder, db)
    # Every department's page: each carries its crews, whose longest names take two lines.
    pages = [site] + [os.path.join(folder, n) for n in sorted(os.listdir(folder))
                      if n.startswith("departamento-")]
    check(len(pages) > 10, f"{len(pages) - 1} department pages written")
    profile = tempfile.mkdtemp(prefix="sondix-chromium-")
    tools = DevTools(profile)
    try:
        for path in pages:
            name = os.path.basename(path)
            measured = on_phone(tools, path)
            check(measured["width"] == WIDTH, f"{name}: a viewport of {measured['width']}")
            check(measured["scrollWidth"] <= WIDTH,
                  f"{name}: the page is {measured['scrollWidth']} pixels wide")
            check(measured["outCount"] == 0,
                  f"{name}: {measured['outCount']} elements past the screen: {measured['out']}")
            check(measured["words"] > 1000 and measured["brokenCount"] == 0,
                  f"{name}: {measured['brokenCount']} of {measured['words']} words broken: "
                  f"{measured['broken']}")
            print(f"{name}: {measured['words']} words, {measured['scrollWidth']} px wide")
    finally:
        tools.close()
        shutil.rmtree(profile, ignore_errors=True)

finish("the report on a phone")
