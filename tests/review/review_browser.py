"""The review loop in headless Chromium on the two-scan sample cohort: a scan made wrong by a bad fix is flagged and
listed first; it is opened by keys, in the zoomed mid-sagittal view on its AC and PC (a key away from the whole-head
views and back), its AC moved by keys and saved (the markups file's coordinates checked), the fix applied (exactly
that scan's outputs change), a landmark put by a click in either view, a rating stored by the server and shown again
after a restart; requests without the token, with a wrong one and with path tricks are refused by the running server.

Arguments: an empty working folder, and where to save a screenshot of the viewer.
"""
import hashlib
import http.client
import json
import os
import signal
import subprocess
import sys
import time

import numpy
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SOURCE = os.environ["TESSALOID_SOURCE_DIR"]
BINARY = os.environ["TESSALOID_BINARY_DIR"]
sys.path[:0] = [os.path.join(SOURCE, "tests", "cohort"), os.path.join(SOURCE, "tests", "review")]
import bids_app  # noqa: E402
import itk_by_hand  # noqa: E402

work, screenshot = sys.argv[1:]
FLAGGED = "sub-icbm/anat/sub-icbm_rec-asr"
OTHER = "sub-icbm/anat/sub-icbm"
STEPS = 16  # ArrowDown presses, 0.5 mm each: the AC goes 8 mm posterior in the viewer's AC-PC frame
REVIEW = os.path.join(BINARY, "tessaloid-review")


def markups_points(path):
    with open(path, encoding="utf-8") as stream:
        point_list = json.load(stream)["markups"][0]
    assert point_list["coordinateSystem"] == "RAS", path
    return {point["label"]: numpy.array(point["position"]) for point in point_list["controlPoints"]}


def viewer_to_scan(itk_path):
    """(rotation, shift) of viewer RAS -> scan RAS, from the ITK file."""
    with open(itk_path, encoding="utf-8") as stream:
        return itk_by_hand.viewer_to_scan(stream.read())


def tree_digest(folder):
    digests = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            with open(path, "rb") as stream:
                digests[os.path.relpath(path, folder)] = hashlib.sha256(stream.read()).hexdigest()
    return digests


def start_server(bids, output):
    server = subprocess.Popen([REVIEW, output, "--bids-dir", bids, "--no-browser"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    server.stdout.readline()
    url = server.stdout.readline().strip()
    assert url.startswith("http://127.0.0.1:"), url
    return server, url


def stop_server(server):
    server.send_signal(signal.SIGINT)
    out, _ = server.communicate(timeout=20)
    assert server.returncode == 0 and "stopped" in out, (server.returncode, out)


def status_of(url, path):
    """Status of a request sent with the path exactly as given."""
    address = url.split("/")[2]
    connection = http.client.HTTPConnection(address, timeout=10)
    connection.request("GET", path)
    status = connection.getresponse().status
    connection.close()
    return status


# The centre, in canvas pixels, of the pixels of one colour in the marks' canvas right of a fraction of its width
# (2/3: the sagittal one of the whole-head views; 0: the zoomed view), and their count.
MARK_CENTRE = """
const marks = document.getElementById("review-marks");
const data = marks.getContext("2d").getImageData(0, 0, marks.width, marks.height).data;
const colour = [1, 3, 5].map((at) => parseInt(arguments[0].slice(at, at + 2), 16));
let sumX = 0, sumY = 0, count = 0;
for (let y = 0; y < marks.height; y++) {
  for (let x = Math.floor(arguments[1] * marks.width); x < marks.width; x++) {
    const i = 4 * (y * marks.width + x);
    if (data[i] === colour[0] && data[i + 1] === colour[1] && data[i + 2] === colour[2] && data[i + 3] === 255) {
      sumX += x;
      sumY += y;
      count += 1;
    }
  }
}
return [sumX / count, sumY / count, count];
"""


# What niivue shows: its slice type, its 2D pan and zoom, the crosshair in world mm and each view's tile (its canvas
# box and the world mm of its two in-plane axes: left/bottom and extent).
VIEWER_STATE = """
const nv = window.reviewViewer;
return {
  sliceType: nv.opts.sliceType, sagittal: nv.sliceTypeSagittal, multiplanar: nv.sliceTypeMultiplanar,
  pan: Array.from(nv.scene.pan2Dxyzmm), crosshair: Array.from(nv.frac2mm(nv.scene.crosshairPos)).slice(0, 3),
  tiles: nv.screenSlices.map((tile) => ({ axCorSag: tile.axCorSag, box: Array.from(tile.leftTopWidthHeight),
                                          leftTopMM: Array.from(tile.leftTopMM), fovMM: Array.from(tile.fovMM) })),
  pixelRatio: window.devicePixelRatio,
};
"""


def wait_for(condition, what, seconds=60):
    limit = time.monotonic() + seconds
    while time.monotonic() < limit:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"waited {seconds} s for {what}")


# The cohort: both scans estimated, then one given a fix whose AC lies 9 mm too far anterior, so that its AC-PC
# length is outside the adult range and the report flags it.
bids = bids_app.make_two_scan_dataset(work)
output = os.path.join(work, "out")
fixes = os.path.join(output, "fixes")
bids_app.run_app(bids, output, "participant", "-j", "2")
os.makedirs(fixes)
fix_path = os.path.join(fixes, "sub-icbm_rec-asr_desc-landmarks_markups.mrk.json")
with open(os.path.join(output, FLAGGED + "_desc-landmarks_markups.mrk.json"), encoding="utf-8") as stream:
    markups = json.load(stream)
markups["markups"][0]["controlPoints"][0]["position"][1] += 9.0
with open(fix_path, "w", encoding="utf-8") as stream:
    json.dump(markups, stream)
bids_app.run_app(bids, output, "participant", "--fix", fixes)
bids_app.run_app(bids, output, "group")

server, url = start_server(bids, output)
token = url.rstrip("/").rsplit("/", 1)[1]
# The token with its last character changed: a random token may already end in the replacement.
wrong_token = token[:-1] + ("y" if token.endswith("x") else "x")
for path, status in [("/", 403), ("/group_acpc.tsv", 403), (f"/{wrong_token}/files/group_acpc.tsv", 403),
                     (f"/{token}/files/../../bids/README", 403), (f"/{token}/files/%2e%2e/bids/README", 403),
                     (f"/{token}/files/%2Fetc%2Fpasswd", 403), (f"/{token}/files/group_acpc.tsv", 200)]:
    assert status_of(url, path) == status, (path, status_of(url, path), status)

options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for flag in ("--headless", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
             f"--user-data-dir={os.path.join(work, 'profile')}", "--window-size=1400,1000"):
    options.add_argument(flag)
browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def element(identifier):
    return browser.find_element(By.ID, identifier)


def review_state():
    return element("review").get_attribute("data-state")


def press(*keys):
    body = browser.find_element(By.TAG_NAME, "body")
    for key in keys:
        body.send_keys(key)


def first_row_file():
    return browser.find_element(By.CSS_SELECTOR, "#scan-table tbody tr td.file").text


def check_zoomed_view(landmarks):
    """Checks that niivue shows the zoomed mid-sagittal view on the AC and PC (viewer mm) and returns its canvas
    pixels per mm."""
    state = browser.execute_script(VIEWER_STATE)
    assert state["sliceType"] == state["sagittal"], state
    [tile] = state["tiles"]
    assert tile["axCorSag"] == 2, tile
    across, up = abs(tile["box"][2]) / abs(tile["fovMM"][0]), tile["box"][3] / tile["fovMM"][1]
    assert abs(across - up) < 1e-6 * across, (across, up)  # square pixels
    assert across / state["pixelRatio"] >= 4, (across, state)
    middle = (landmarks["AC"] + landmarks["PC"]) / 2
    # The sagittal view's axes are the viewer's y (anterior) and z (superior); its slice is the crosshair's x.
    centre = [tile["leftTopMM"][axis] + tile["fovMM"][axis] / 2 for axis in (0, 1)]
    numpy.testing.assert_allclose(centre, middle[1:], rtol=0, atol=1)
    assert abs(state["crosshair"][0] - middle[0]) <= 1, (state["crosshair"], middle)
    low = [min(tile["leftTopMM"][axis], tile["leftTopMM"][axis] + tile["fovMM"][axis]) for axis in (0, 1)]
    for name in ("AC", "PC"):
        inside = [0 < landmarks[name][axis + 1] - low[axis] < abs(tile["fovMM"][axis]) for axis in (0, 1)]
        assert all(inside), (name, landmarks[name], tile)
    return across


def check_whole_head_views():
    state = browser.execute_script(VIEWER_STATE)
    assert state["sliceType"] == state["multiplanar"], state
    assert sorted(tile["axCorSag"] for tile in state["tiles"]) == [0, 1, 2], state["tiles"]
    assert state["pan"] == [0, 0, 0, 1], state["pan"]


try:
    browser.get(url)
    assert first_row_file() == FLAGGED + "_T1w.nii.gz", first_row_file()
    # One key opens the first scan listed, the flagged one, in the viewer.
    press(Keys.ENTER)
    wait_for(lambda: review_state() not in ("empty", "loading"), "the viewer to open")
    assert review_state() == "ready", element("review-status").text
    print(f"viewer open in {element('review').get_attribute('data-open-milliseconds')} ms")

    rotation, shift = viewer_to_scan(os.path.join(output, FLAGGED + "_from-T1w_to-ACPC_mode-image_xfm.txt"))
    before = markups_points(os.path.join(output, FLAGGED + "_desc-landmarks_markups.mrk.json"))
    viewer = {name: rotation.T @ (point - shift) for name, point in before.items()}
    # The scan opens zoomed on its AC and PC; z shows the whole head, and z again the same zoomed view.
    pixels_per_mm = check_zoomed_view(viewer)
    print(f"zoomed view: {pixels_per_mm:.1f} canvas pixels per mm")
    press("z")
    check_whole_head_views()
    press("z")
    assert check_zoomed_view(viewer) == pixels_per_mm
    # Both marks show, the PC's where the AC-PC mm put it from the AC's, and the AC moved by 1 mm moves its mark by
    # a millimetre's pixels: posterior is to the left.
    ac_x, ac_y, ac_count = browser.execute_script(MARK_CENTRE, "#ff3030", 0)
    pc_x, pc_y, pc_count = browser.execute_script(MARK_CENTRE, "#30e030", 0)
    assert ac_count > 20 and pc_count > 20, (ac_count, pc_count)
    assert abs(ac_x - pc_x - (viewer["AC"][1] - viewer["PC"][1]) * pixels_per_mm) < 1, (ac_x, pc_x, pixels_per_mm)
    assert abs(ac_y - pc_y + (viewer["AC"][2] - viewer["PC"][2]) * pixels_per_mm) < 1, (ac_y, pc_y, pixels_per_mm)
    press(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
    x, y, count = browser.execute_script(MARK_CENTRE, "#ff3030", 0)
    assert abs(x - (ac_x - pixels_per_mm)) < 1 and abs(y - ac_y) < 1 and count > 20, \
        ((x, y, count), (ac_x, ac_y, ac_count), pixels_per_mm)
    moved_ac = viewer["AC"] + [0.0, -0.5 * STEPS, 0.0]
    press(*[Keys.ARROW_DOWN] * (STEPS - 2))
    moved_length = f"{numpy.linalg.norm(moved_ac - viewer['PC']):.2f}"
    assert element("review-length").text == moved_length, element("review-length").text
    browser.save_screenshot(screenshot)
    # To the other scan and back: the moves not saved are still there. Each scan opens zoomed, whatever the view
    # of the one before.
    press("z", "j")
    wait_for(lambda: review_state() == "ready", "the other scan")
    assert element("review-length").text != moved_length
    other_transform = viewer_to_scan(os.path.join(output, OTHER + "_from-T1w_to-ACPC_mode-image_xfm.txt"))
    other = {name: other_transform[0].T @ (point - other_transform[1]) for name, point in
             markups_points(os.path.join(output, OTHER + "_desc-landmarks_markups.mrk.json")).items()}
    check_zoomed_view(other)
    press("k")
    wait_for(lambda: review_state() == "moved", "the scan moved before")
    assert element("review-length").text == moved_length, element("review-length").text

    press("s")
    wait_for(lambda: review_state() == "saved", "the save")
    assert sorted(os.listdir(fixes)) == [os.path.basename(fix_path)], os.listdir(fixes)
    saved = markups_points(fix_path)
    numpy.testing.assert_allclose(saved["AC"], rotation @ moved_ac + shift, rtol=0, atol=1e-9)
    for name in ("PC", "RP"):
        numpy.testing.assert_allclose(saved[name], before[name], rtol=0, atol=1e-9)

    digests = tree_digest(output)
    picture = element("viewer-picture").get_attribute("src")
    element("review-apply").click()
    wait_for(lambda: review_state() in ("applied", "failed"), "the fix to be applied")
    assert review_state() == "applied", element("review-status").text
    changed = {path for path, digest in tree_digest(output).items() if digests.get(path) != digest}
    with open(os.path.join(output, "logs", "sub-icbm_rec-asr_run.json"), encoding="utf-8") as stream:
        record = json.load(stream)
    assert record["corrected"] and record["fix"] == fix_path, record
    expected = set(record["outputs"]) | {"logs/sub-icbm_rec-asr_run.json", "group_acpc.tsv"}
    assert changed == expected, sorted(changed ^ expected)
    with open(os.path.join(output, FLAGGED + "_space-ACPC_T1w.json"), encoding="utf-8") as stream:
        landmarks = json.load(stream)["TessaloidLandmarks"]["volumes"][0]["landmarks"]
    numpy.testing.assert_allclose(landmarks["AC"]["worldRasMm"], saved["AC"], atol=1e-3)
    with open(os.path.join(output, FLAGGED + "_acpc.txt"), encoding="utf-8") as stream:
        assert element("review-result").get_attribute("textContent") == stream.read()
    assert element("viewer-picture").get_attribute("src") != picture
    # The new frame is that of the fix: the AC where it was put, and the AC-PC line along -y again.
    assert element("review-pitch").text == "0.00" and element("review-yaw").text == "0.00"
    rotation, shift = viewer_to_scan(os.path.join(output, FLAGGED + "_from-T1w_to-ACPC_mode-image_xfm.txt"))
    viewer = {name: rotation.T @ (point - shift) for name, point in
              markups_points(os.path.join(output, FLAGGED + "_desc-landmarks_markups.mrk.json")).items()}
    check_zoomed_view(viewer)  # zoomed again on the landmarks of the new frame

    # A click in a view puts the chosen landmark there: the PC chosen, a click on the RP's mark in the sagittal view
    # (the colours of the marks are theirs alone) puts the PC at the RP's place on the PC's sagittal slice; in the
    # zoomed view and in the whole-head views.
    canvas = element("review-canvas")
    clicked_pc = numpy.array([viewer["PC"][0], viewer["RP"][1], viewer["RP"][2]])
    for left, view_key in [(0, None), (2 / 3, "z")]:
        if view_key:
            press(view_key)
        press("2")
        x, y, count = browser.execute_script(MARK_CENTRE, "#3a7bff", left)
        assert count > 20, count
        ActionChains(browser).move_to_element_with_offset(
            canvas, x - canvas.size["width"] / 2, y - canvas.size["height"] / 2).click().perform()
        assert review_state() == "moved", review_state()
        # A click lands on the centre of the shown image's voxel: within half a 1 mm voxel's diagonal in the slice.
        assert abs(float(element("review-length").text) - numpy.linalg.norm(viewer["AC"] - clicked_pc)) < 0.71, \
            (left, element("review-length").text, numpy.linalg.norm(viewer["AC"] - clicked_pc))
        press("r")
    check_whole_head_views()

    press("p", "n")
    element("viewer-note").send_keys("AC moved back onto the commissure", Keys.ENTER)
    ratings_path = os.path.join(output, "acpc_ratings.tsv")
    rating_row = "icbm\tn/a\tsub-icbm/anat/sub-icbm_rec-asr_T1w.nii.gz\tpass\tAC moved back onto the commissure"
    expected_table = ("subject\tsession\tfile\trating\tnote\nicbm\tn/a\tsub-icbm/anat/sub-icbm_T1w.nii.gz\tn/a\tn/a\n"
                      f"{rating_row}\n")

    def ratings_table():
        try:
            with open(ratings_path, encoding="utf-8") as stream:
                return stream.read()
        except OSError:
            return ""

    wait_for(lambda: ratings_table() == expected_table, "the rating and note in the ratings table", 10)
    # What the review wrote into the derivatives folder is passed over by the BIDS validator.
    with open(os.path.join(output, ".bidsignore"), encoding="utf-8") as stream:
        ignored = [line.strip() for line in stream if line.strip()]
    for written in (os.path.relpath(fix_path, output), "acpc_ratings.tsv"):
        assert bids_app.is_ignored(written, ignored), (written, ignored)

    stop_server(server)
    server, url = start_server(bids, output)  # another port: another origin, so nothing from the browser's storage
    browser.get(url)
    row = next(row for row in browser.find_elements(By.CSS_SELECTOR, "#scan-table tbody tr")
               if row.find_element(By.CSS_SELECTOR, "td.file").text == FLAGGED + "_T1w.nii.gz")
    assert row.find_element(By.CSS_SELECTOR, "td.rating").text == "pass"
    assert row.find_element(By.CSS_SELECTOR, "td.note").text == "AC moved back onto the commissure"
    # No error in the console over both servers' pages: the page declares an empty icon of its own, so the browser
    # asks for no /favicon.ico, which would lack the token and be refused.
    problems = [entry for entry in browser.get_log("browser") if entry["level"] == "SEVERE"]
    assert problems == [], problems
    assert browser.execute_script("return document.querySelector('link[rel=icon]').getAttribute('href')") == "data:,"
    # Everything the page needs comes from the server: it works with no network.
    fetched = browser.execute_script("return performance.getEntriesByType('resource').map((entry) => entry.name)")
    assert fetched and all(name.startswith(url) for name in fetched), fetched
finally:
    browser.quit()
    stop_server(server)
print("review loop: ok")
