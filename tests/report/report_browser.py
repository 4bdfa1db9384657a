"""Drives the report of the fixture cohort in headless Chromium.

Arguments: the tessaloid-report command, an empty working folder, and where to save a screenshot.
"""
import csv
import pathlib
import statistics
import subprocess
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import cohort_fixture  # noqa: E402

command, work, screenshot = sys.argv[1:]
work = pathlib.Path(work)
cohort = work / "cohort"
downloads = work / "downloads"
downloads.mkdir()
rows = cohort_fixture.write_cohort(cohort)
# Ratings exported before: the page starts from them; a file the table does not hold is left out.
given = next(row for row in rows if row["subject"] == "07")
(cohort / "acpc_ratings.tsv").write_text(
    "subject\tsession\tfile\trating\tnote\n"
    f"07\tn/a\t{given['file']}\tfail\tlong AC-PC\n"
    "99\tn/a\tsub-99/anat/sub-99_T1w.nii.gz\tpass\tn/a\n",
    encoding="utf-8",
)
subprocess.run([command, str(cohort)], check=True)

options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for flag in (
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    f"--user-data-dir={work / 'profile'}",
    "--window-size=1400,1000",
):
    options.add_argument(flag)
options.add_experimental_option(
    "prefs", {"download.default_directory": str(downloads), "download.prompt_for_download": False}
)
browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
browser.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})


def text_of(selector):
    return browser.find_element(By.CSS_SELECTOR, selector).text


def shown_subjects():
    """Subject and session of each visible row, top to bottom."""
    found = []
    for row in browser.find_elements(By.CSS_SELECTOR, "#scan-table tbody tr"):
        if row.is_displayed():
            cells = row.find_elements(By.TAG_NAME, "td")
            found.append((cells[1].text, cells[2].text))
    return found


def column_texts(key):
    at = [cell.get_attribute("data-column") for cell in browser.find_elements(By.CSS_SELECTOR, "#scan-table th")].index(key)
    return [
        row.find_elements(By.TAG_NAME, "td")[at].text
        for row in browser.find_elements(By.CSS_SELECTOR, "#scan-table tbody tr")
        if row.is_displayed()
    ]


def press(*keys):
    body = browser.find_element(By.TAG_NAME, "body")
    for key in keys:
        body.send_keys(key)


def choose_filter(name):
    browser.find_element(By.ID, f"filter-{name}").click()


try:
    browser.get((cohort / "report.html").as_uri())
    assert browser.get_log("browser") == [], browser.get_log("browser")

    # The summary against the table.
    successful = [row for row in rows if row["status"] == "ok"]
    assert text_of("#count-scans") == str(len(rows))
    assert text_of("#count-failed") == str(sum(row["status"] == "failed" for row in rows))
    assert text_of("#count-corrected") == str(sum(row["corrected"] == "yes" for row in rows))
    assert text_of("#count-flagged") == str(len(cohort_fixture.FLAGGED))
    assert text_of("#count-rated") == "1"
    for metric, decimals in (("acpc_length_mm", 2), ("plane_yaw_deg", 2), ("ac_score", 3), ("seconds_detection", 2)):
        values = [float(row[metric]) for row in successful if row[metric] != "n/a"]
        cells = {
            cell.get_attribute("data-stat"): cell.text
            for cell in browser.find_elements(By.CSS_SELECTOR, f'#metrics tr[data-metric="{metric}"] td')
        }
        expected = {
            "count": str(len(values)),
            "median": f"{statistics.median(values):.{decimals}f}",
            "lowest": f"{min(values):.{decimals}f}",
            "highest": f"{max(values):.{decimals}f}",
        }
        assert {stat: cells[stat] for stat in expected} == expected, (metric, cells, expected)
    named = browser.find_element(By.CSS_SELECTOR, 'figure[data-metric="acpc_length_mm"] .outliers').text
    assert named == "outliers: sub-07", named

    # Sorting by AC-PC length: ascending with the failed scan's n/a last, then descending, n/a still last.
    lengths = sorted(float(row["acpc_length_mm"]) for row in successful)
    browser.find_element(By.CSS_SELECTOR, 'th[data-column="acpc_length_mm"]').click()
    assert column_texts("acpc_length_mm") == [f"{value:.2f}" for value in lengths] + ["n/a"]
    browser.find_element(By.CSS_SELECTOR, 'th[data-column="acpc_length_mm"]').click()
    assert column_texts("acpc_length_mm") == [f"{value:.2f}" for value in reversed(lengths)] + ["n/a"]
    browser.find_element(By.CSS_SELECTOR, 'th[data-column="subject"]').click()
    assert [subject for subject, _ in shown_subjects()] == sorted(row["subject"] for row in rows)

    # Filters.
    choose_filter("flagged")
    assert sorted(subject for subject, _ in shown_subjects()) == sorted(cohort_fixture.FLAGGED)
    assert text_of("#shown-count") == f"{len(cohort_fixture.FLAGGED)} of {len(rows)} shown"
    choose_filter("failed")
    assert shown_subjects() == [("09", "n/a")]
    choose_filter("corrected")
    assert shown_subjects() == [("04", "n/a")]
    choose_filter("all")

    # A scan's picture, at full size, with the reasons of its flags.
    order = next(n for n, row in enumerate(rows) if row["subject"] == "07")
    browser.find_element(By.CSS_SELECTOR, f'#scan-table tbody tr[data-index="{order}"]').click()
    viewer = browser.find_element(By.ID, "viewer")
    assert viewer.is_displayed()
    picture = browser.find_element(By.ID, "viewer-picture")
    natural = browser.execute_script("return [arguments[0].naturalWidth, arguments[0].naturalHeight]", picture)
    assert tuple(natural) == cohort_fixture.picture_size(order), natural
    assert (picture.size["width"], picture.size["height"]) == cohort_fixture.picture_size(order), picture.size
    reasons = [item.text for item in browser.find_elements(By.CSS_SELECTOR, "#viewer-reasons li")]
    assert reasons[1] == "AC-PC length 35.40 mm: outside the adult 23 to 32 mm", reasons
    # Stepping in the viewer shows the next scan's picture; the failed scan has none.
    failed_order = next(n for n, row in enumerate(rows) if row["status"] == "failed")
    for _ in range(failed_order - order):
        press("j")
    assert not picture.is_displayed()
    assert browser.find_element(By.ID, "viewer-no-picture").is_displayed()
    press("\ue00c")  # Escape
    assert not viewer.is_displayed()

    # Ratings with the keyboard in the displayed order: sorted by AC-PC length, the three shortest.
    # The current scan is still the failed one, now last: Home goes to the first.
    browser.find_element(By.CSS_SELECTOR, 'th[data-column="acpc_length_mm"]').click()
    shortest = shown_subjects()[:3]
    press("\ue011", "p", "j", "f", "j", "u", "n")  # Home
    # The note key opens the viewer with its note field; Enter keeps the note, Escape closes.
    browser.switch_to.active_element.send_keys("odd ventricles\n")
    assert viewer.is_displayed()
    press("\ue00c")
    expected_ratings = dict(zip(shortest, ("pass", "fail", "unsure")))
    expected_ratings[("07", "n/a")] = "fail"
    shown = dict(zip(shown_subjects(), column_texts("rating")))
    assert {key: value for key, value in shown.items() if value} == expected_ratings, shown
    assert text_of("#count-rated") == "4"
    choose_filter("rated")
    assert sorted(shown_subjects()) == sorted(expected_ratings)
    notes = {shortest[2]: "odd ventricles", ("07", "n/a"): "long AC-PC"}
    assert dict(zip(shown_subjects(), column_texts("note"))) == {key: notes.get(key, "") for key in expected_ratings}
    choose_filter("all")
    browser.find_element(By.CSS_SELECTOR, 'th[data-column="order"]').click()
    # A tall window shows the summary, the plots and the table in one picture.
    browser.set_window_size(1400, 1900)
    browser.execute_script("window.scrollTo(0, 0)")
    browser.save_screenshot(screenshot)
    browser.set_window_size(1400, 1000)

    # The exported ratings: every scan in table order, n/a where nothing is known.
    browser.find_element(By.ID, "export").click()
    exported = downloads / "acpc_ratings.tsv"
    for _ in range(100):
        if exported.exists():
            break
        time.sleep(0.1)
    with open(exported, newline="", encoding="utf-8") as table:
        lines = list(csv.reader(table, delimiter="\t"))
    assert lines[0] == ["subject", "session", "file", "rating", "note"], lines[0]
    expected_lines = []
    for row in rows:
        key = (row["subject"], row["session"])
        expected_lines.append(
            [row["subject"], row["session"], row["file"], expected_ratings.get(key, "n/a"), notes.get(key, "n/a")]
        )
    assert lines[1:] == expected_lines, lines

    # The ratings survive a reload.
    browser.refresh()
    assert text_of("#count-rated") == "4"
    shown = dict(zip(shown_subjects(), column_texts("rating")))
    assert {key: value for key, value in shown.items() if value} == expected_ratings, shown
    assert dict(zip(shown_subjects(), column_texts("note")))[shortest[2]] == "odd ventricles"

    # Taking back the written rating of sub-07 (x) holds over a reload: the browser's entry wins.
    choose_filter("rated")
    rated = shown_subjects()
    press("\ue011", *["j"] * rated.index(("07", "n/a")), "x")
    assert text_of("#count-rated") == "3"
    browser.refresh()
    assert text_of("#count-rated") == "3"
    assert dict(zip(shown_subjects(), column_texts("rating")))[("07", "n/a")] == ""
    assert dict(zip(shown_subjects(), column_texts("note")))[("07", "n/a")] == "long AC-PC"
    assert browser.get_log("browser") == []
finally:
    browser.quit()
print("report checked in the browser")
