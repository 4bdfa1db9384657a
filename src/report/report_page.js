"use strict";
// Sorting, filtering, the picture viewer and the ratings of the report page. Ratings start from those
// the page was written with and live in the browser's local storage under a key of this file's path,
// so two reports keep theirs apart; a rating made here wins over the written one. Served by the review
// server (the page then holds its settings), ratings are kept by the server instead: the page tells
// each one by a "rating-change" event, and a scan shown in the viewer by "scan-shown".
(function () {
  const records = JSON.parse(document.getElementById("scan-records").textContent);
  const pictures = JSON.parse(document.getElementById("scan-pictures").textContent);
  const givenRatings = JSON.parse(document.getElementById("given-ratings").textContent);
  const table = document.getElementById("scan-table");
  const body = table.tBodies[0];
  const rows = Array.from(body.rows);
  const viewer = document.getElementById("viewer");
  const note = document.getElementById("viewer-note");
  const storageKey = "tessaloid-report ratings " + decodeURIComponent(location.pathname);
  const ratingNames = { p: "pass", f: "fail", u: "unsure", x: "" };
  const ratingsOnServer = document.getElementById("review-settings") !== null;
  let ratings = loadRatings();
  let current = null; // the row the keys act on

  function loadRatings() {
    if (ratingsOnServer) return Object.assign({}, givenRatings);
    try {
      const stored = JSON.parse(localStorage.getItem(storageKey));
      return Object.assign({}, givenRatings, stored && typeof stored === "object" ? stored : {});
    } catch (error) {
      return Object.assign({}, givenRatings);
    }
  }

  function saveRatings(file) {
    if (!ratingsOnServer) localStorage.setItem(storageKey, JSON.stringify(ratings));
    document.dispatchEvent(new CustomEvent("rating-change", { detail: Object.assign({ file: file }, ratings[file]) }));
  }

  function recordOf(row) {
    return records[Number(row.dataset.index)];
  }

  function ratingOf(row) {
    return ratings[recordOf(row).file] || { rating: "", note: "" };
  }

  function showRating(row) {
    const { rating, note: text } = ratingOf(row);
    const ratingCell = row.querySelector("td.rating");
    ratingCell.textContent = rating;
    ratingCell.dataset.value = rating;
    ratingCell.className = "text rating " + rating;
    const noteCell = row.querySelector("td.note");
    noteCell.textContent = text;
    noteCell.dataset.value = text;
    row.dataset.rated = rating ? "yes" : "no";
  }

  function showRatedCount() {
    document.getElementById("count-rated").textContent = rows.filter((row) => ratingOf(row).rating).length;
  }

  function setRating(row, rating, text) {
    const file = recordOf(row).file;
    // An empty entry is kept: it overrides a rating the page was written with.
    ratings[file] = { rating: rating, note: text };
    saveRatings(file);
    showRating(row);
    showRatedCount();
    if (!viewer.hidden && row === current) showViewerRating();
    applyFilter();
  }

  // Sorting: numbers by value, texts by code points; missing values last either way, and equal values
  // keep the table's order.
  let sortColumn = null;
  let sortDescending = false;
  function sortBy(header) {
    const column = Array.from(header.parentNode.cells).indexOf(header);
    sortDescending = sortColumn === column ? !sortDescending : false;
    sortColumn = column;
    const numeric = header.dataset.type === "number";
    const keyed = Array.from(body.rows).map((row) => ({ row: row, value: row.cells[column].dataset.value }));
    keyed.sort((a, b) => {
      const missingA = a.value === "";
      const missingB = b.value === "";
      if (missingA || missingB) {
        if (missingA !== missingB) return missingA ? 1 : -1;
      } else {
        let order = 0;
        if (numeric) order = Number(a.value) - Number(b.value);
        else order = a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
        if (order !== 0) return sortDescending ? -order : order;
      }
      return Number(a.row.dataset.index) - Number(b.row.dataset.index);
    });
    for (const { row } of keyed) body.appendChild(row);
    for (const cell of header.parentNode.cells) cell.removeAttribute("aria-sort");
    header.setAttribute("aria-sort", sortDescending ? "descending" : "ascending");
  }

  function chosenFilter() {
    return document.querySelector('input[name="filter"]:checked').value;
  }

  function applyFilter() {
    const filter = chosenFilter();
    const words = document.getElementById("search").value.trim().toLowerCase();
    let shown = 0;
    for (const row of rows) {
      const record = recordOf(row);
      let visible =
        filter === "all" ||
        (filter === "failed" && row.dataset.failed === "yes") ||
        (filter === "flagged" && row.dataset.flagged === "yes") ||
        (filter === "corrected" && row.dataset.corrected === "yes") ||
        (filter === "rated" && row.dataset.rated === "yes") ||
        (filter === "unrated" && row.dataset.rated !== "yes");
      if (visible && words) {
        const text = [record.subject, record.session || "", record.file].join(" ").toLowerCase();
        visible = text.includes(words);
      }
      row.hidden = !visible;
      if (visible) shown += 1;
    }
    document.getElementById("shown-count").textContent = shown + " of " + rows.length + " shown";
  }

  function visibleRows() {
    return Array.from(body.rows).filter((row) => !row.hidden);
  }

  function makeCurrent(row) {
    if (current) current.classList.remove("current");
    current = row;
    if (!row) return;
    row.classList.add("current");
    row.scrollIntoView({ block: "nearest" });
    if (!viewer.hidden) showViewer();
  }

  function step(by) {
    const visible = visibleRows();
    if (!visible.length) return;
    const at = visible.indexOf(current);
    if (at < 0) makeCurrent(by > 0 ? visible[0] : visible[visible.length - 1]);
    else makeCurrent(visible[Math.min(Math.max(at + by, 0), visible.length - 1)]);
  }

  function showViewerRating() {
    const { rating, note: text } = ratingOf(current);
    for (const button of viewer.querySelectorAll("button[data-rating]")) {
      button.classList.toggle("chosen", button.dataset.rating === rating);
    }
    if (document.activeElement !== note) note.value = text;
  }

  function showViewer() {
    const record = recordOf(current);
    const visible = visibleRows();
    document.getElementById("viewer-title").textContent = record.name + "  " + record.file;
    document.getElementById("viewer-position").textContent =
      "(" + (visible.indexOf(current) + 1) + " of " + visible.length + ")";
    const reasons = document.getElementById("viewer-reasons");
    reasons.replaceChildren();
    for (const item of current.querySelectorAll("td.reasons li")) {
      const line = document.createElement("li");
      line.textContent = item.textContent;
      reasons.appendChild(line);
    }
    const picture = document.getElementById("viewer-picture");
    const uri = pictures[current.dataset.index];
    picture.hidden = !uri;
    if (uri) picture.src = uri;
    else picture.removeAttribute("src");
    document.getElementById("viewer-no-picture").hidden = Boolean(uri);
    showViewerRating();
    document.dispatchEvent(new CustomEvent("scan-shown", { detail: { index: Number(current.dataset.index) } }));
  }

  function openViewer(row) {
    viewer.hidden = false;
    makeCurrent(row); // shows the scan in the viewer
  }

  function closeViewer() {
    viewer.hidden = true;
    if (document.activeElement === note) note.blur();
  }

  function exportRatings() {
    // One line per scan in table order; an empty value, an unrated scan or a missing session is n/a.
    const clean = (text) => (text ? text.replace(/[\t\r\n]+/g, " ") : "n/a");
    const lines = ["subject\tsession\tfile\trating\tnote"];
    for (const row of rows) {
      const record = recordOf(row);
      const { rating, note: text } = ratingOf(row);
      lines.push([record.subject, record.session, record.file, rating, text].map(clean).join("\t"));
    }
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([lines.join("\n") + "\n"], { type: "text/tab-separated-values" }));
    link.download = "acpc_ratings.tsv";
    document.body.appendChild(link);
    link.click();
    link.remove();
  }

  for (const header of table.tHead.rows[0].cells) {
    header.addEventListener("click", () => sortBy(header));
    header.addEventListener("keydown", (event) => {
      if (event.key === "Enter") sortBy(header);
    });
  }
  for (const input of document.querySelectorAll('input[name="filter"]')) input.addEventListener("change", applyFilter);
  document.getElementById("search").addEventListener("input", applyFilter);
  document.getElementById("export").addEventListener("click", exportRatings);
  body.addEventListener("click", (event) => {
    const row = event.target.closest("tr");
    if (row) openViewer(row);
  });
  for (const dot of document.querySelectorAll("svg.distribution .dot")) {
    dot.addEventListener("click", () => openViewer(rows[Number(dot.dataset.scan)]));
  }
  document.getElementById("viewer-close").addEventListener("click", closeViewer);
  document.getElementById("viewer-previous").addEventListener("click", () => step(-1));
  document.getElementById("viewer-next").addEventListener("click", () => step(1));
  for (const button of viewer.querySelectorAll("button[data-rating]")) {
    button.addEventListener("click", () => setRating(current, button.dataset.rating, ratingOf(current).note));
  }
  note.addEventListener("change", () => setRating(current, ratingOf(current).rating, note.value.trim()));

  document.addEventListener("keydown", (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const typing = event.target.matches && event.target.matches("input[type=text], input[type=search], textarea");
    if (typing) {
      if (event.key === "Escape" || (event.key === "Enter" && event.target === note)) event.target.blur();
      return;
    }
    const key = event.key;
    if (key === "j" || key === "ArrowDown") step(1);
    else if (key === "k" || key === "ArrowUp") step(-1);
    else if (key === "Home" || key === "g") makeCurrent(visibleRows()[0] || null);
    else if (key === "End" || key === "G") makeCurrent(visibleRows().slice(-1)[0] || null);
    else if (Object.hasOwn(ratingNames, key) && current) setRating(current, ratingNames[key], ratingOf(current).note);
    else if ((key === "Enter" || key === "o") && !event.target.closest("th, button") && (current || visibleRows()[0])) {
      openViewer(current || visibleRows()[0]); // with no scan chosen yet, the first shown: one key to the top flag
    }
    else if (key === "Escape") closeViewer();
    else if (key === "n" && current) {
      if (viewer.hidden) openViewer(current);
      note.focus();
    } else return;
    event.preventDefault();
  });
  // Ratings made in another tab of the same report show up here too.
  window.addEventListener("storage", (event) => {
    if (event.key !== storageKey) return;
    ratings = loadRatings();
    rows.forEach(showRating);
    showRatedCount();
    applyFilter();
  });

  rows.forEach(showRating);
  showRatedCount();
  applyFilter();
})();
