"""How the cohort report scales: writes the report of a made-up cohort of N scans, each with a QC
picture of the size the per-volume QC option makes (the top row of docs/qc-sample.png), then opens it
in headless Chromium and times the page's load, a sort and a filter.

    /usr/bin/python3 -B bench/report/report_scale.py [N]      (default 500)
"""
import io
import pathlib
import random
import sys
import tempfile
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

source = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(source / "src"), str(source / "src" / "cohort"), str(source / "tests" / "report")]
import cohort_fixture  # noqa: E402
from report.write_report import write_report  # noqa: E402

count = int(sys.argv[1]) if len(sys.argv) > 1 else 500
work = pathlib.Path(tempfile.mkdtemp())
(work / "figures").mkdir()
sample = Image.open(source / "docs" / "qc-sample.png")
row = sample.crop((0, 0, sample.width, sample.height // 2))
buffer = io.BytesIO()
row.save(buffer, format="PNG")
picture = buffer.getvalue()
chance = random.Random(1)
lines = ["\t".join(cohort_fixture.HEADER)]
for n in range(count):
    stem = f"sub-{n:04d}"
    (work / "figures" / f"{stem}_acpc.png").write_bytes(picture)
    values = [f"{n:04d}", "n/a", f"{stem}/anat/{stem}_T1w.nii.gz", "ok", "no", f"{chance.gauss(27, 1.2):.3f}"]
    values += [f"{chance.gauss(0, 2):.3f}", f"{chance.gauss(0, 2):.3f}"]
    values += [f"{chance.gauss(0.8, 0.03):.4f}", f"{chance.gauss(0.7, 0.04):.4f}", f"{chance.gauss(0.6, 0.04):.4f}"]
    values += ["n/a", "n/a", "0.3", f"{chance.gauss(0.9, 0.05):.3f}", "0.6", "0.05", "", "", f"figures/{stem}_acpc.png"]
    values.append("n/a")
    lines.append("\t".join(values))
(work / "group_acpc.tsv").write_text("\n".join(lines) + "\n", encoding="utf-8")

start = time.perf_counter()
write_report(work, work / "group_acpc.tsv", work / "report.html")
writing = time.perf_counter() - start
size = (work / "report.html").stat().st_size

options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             f"--user-data-dir={work / 'profile'}", "--window-size=1400,1000"):
    options.add_argument(flag)
browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    start = time.perf_counter()
    browser.get((work / "report.html").as_uri())
    loading = time.perf_counter() - start
    header = browser.find_element(By.CSS_SELECTOR, 'th[data-column="acpc_length_mm"]')
    start = time.perf_counter()
    header.click()
    browser.execute_script("return document.querySelector('#scan-table tbody tr').dataset.index")
    sorting = time.perf_counter() - start
    start = time.perf_counter()
    browser.find_element(By.ID, "filter-flagged").click()
    browser.find_element(By.ID, "shown-count").text
    filtering = time.perf_counter() - start
finally:
    browser.quit()
print(f"{count} scans, picture {len(picture)} bytes: report {size / 1e6:.1f} MB written in {writing:.2f} s;"
      f" page loaded in {loading:.2f} s, sorted in {sorting:.3f} s, filtered in {filtering:.3f} s")
