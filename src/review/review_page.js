"use strict";
// The landmark viewer of the review server, added to the report page's scan viewer. The scan shown is its
// header-only or resampled AC-PC image, whose world is the AC-PC frame of the present result (RAS mm: the AC-PC line
// along -y, the mid-sagittal plane at x = 0); landmarks are kept and sent in that frame, and the server
// turns them into the scan's own world for the fix file. Ratings made on the page are sent to the server.
(function () {
  const settings = JSON.parse(document.getElementById("review-settings").textContent);
  const viewer = document.getElementById("viewer");
  const panel = document.getElementById("review-panel").content.firstElementChild.cloneNode(true);
  viewer.insertBefore(panel, viewer.querySelector(".viewer-picture"));
  const element = (id) => document.getElementById(id);
  const STEP_MM = 0.5;
  const FINE_STEP_MM = 0.1;
  const MARK_RADIUS_MM = 2;
  const KEY_LANDMARKS = { 1: "AC", 2: "PC", 3: "RP" };
  // Key -> [axis of the AC-PC RAS frame, sign]
  const KEY_STEPS = {
    ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [1, 1], ArrowDown: [1, -1], PageUp: [2, 1], PageDown: [2, -1],
  };

  // The view a scan opens in: the mid-sagittal slice zoomed on the AC and PC, so that a landmark 1-2 mm off
  // moves its mark by many pixels (on the whole-head views a millimetre is two or three). The view holds the
  // AC-PC segment with ZOOM_MARGIN_MM before the AC and behind the PC, and ZOOM_HALF_HEIGHT_MM above and below
  // the segment's middle, as the QC picture's zoomed view does; ZOOM_KEY goes to the whole-head views and back.
  const ZOOM_MARGIN_MM = 8;
  const ZOOM_HALF_HEIGHT_MM = 15;
  const ZOOM_KEY = "z";
  const SCALE_BAR_MM = 5;

  const nv = new niivue.Niivue({
    backColor: [0, 0, 0, 1],
    show3Dcrosshair: false,
    isColorbar: false,
    multiplanarShowRender: niivue.SHOW_RENDER.NEVER,
    crosshairColor: [1, 1, 1, 0.35],
  });
  const canvas = element("review-canvas");
  const marks = element("review-marks");
  nv.attachToCanvas(canvas);
  nv.setSliceType(nv.sliceTypeMultiplanar);
  // Slices cut in world millimetres, that is along the axes of the AC-PC frame, not along the voxels.
  nv.setSliceMM(true);
  // The page's tests read the viewer's state (slice type, zoom and pan, crosshair) from here.
  window.reviewViewer = nv;

  let shown = null; // { number, view: the server's answer, landmarks: as moved here }
  let zoomed = true; // the zoomed sagittal view, else the whole-head axial, coronal and sagittal views
  // Scan number -> its landmarks moved and not saved: going to another scan and back keeps them.
  const unsaved = {};
  let active = "AC";
  let loads = 0; // a newer load makes an older one's answer stale
  let pointerDown = false;

  const copyOf = (landmarks) => JSON.parse(JSON.stringify(landmarks));

  function setState(state, text) {
    panel.dataset.state = state;
    element("review-status").textContent = text || "";
  }

  async function request(method, path, body) {
    const options = { method: method };
    if (body !== undefined) {
      options.headers = { "Content-Type": "application/json" };
      options.body = JSON.stringify(body);
    }
    const response = await fetch(path, options);
    const text = await response.text();
    if (!response.ok) throw new Error(text.trim() || response.statusText);
    return JSON.parse(text);
  }

  function showMeasures() {
    const ac = shown.landmarks.AC;
    const pc = shown.landmarks.PC;
    const d = [pc[0] - ac[0], pc[1] - ac[1], pc[2] - ac[2]];
    // Rounded first, so that a turn of -0.001° reads 0.00 rather than -0.00.
    const degrees = (radians) => (Math.round((radians * 18000) / Math.PI) / 100 + 0).toFixed(2);
    element("review-length").textContent = Math.hypot(d[0], d[1], d[2]).toFixed(2);
    // The result's own AC-PC line runs along -y: these are the turns of the moved line away from it.
    element("review-pitch").textContent = degrees(Math.atan2(-d[2], -d[1]));
    element("review-yaw").textContent = degrees(Math.atan2(-d[0], -d[1]));
  }

  function moveCrosshairTo(point) {
    nv.scene.crosshairPos = nv.mm2frac(point);
    nv.drawScene();
    drawMarks();
  }

  // niivue's 2D pan and zoom, [x, y, z, zoom] in world mm: a view of the field [low, high] along one of its
  // axes at zoom 1 shows [(low - pan) / zoom, (high - pan) / zoom] at that zoom. Drawn first at zoom 1, the
  // sagittal view tells its middle and its pixels per mm there; the pan then puts the AC-PC midpoint in the
  // middle, and the zoom fits the AC-PC segment, its margins and the height around it into the view.
  function frameAcPc() {
    nv.setSliceType(nv.sliceTypeSagittal);
    nv.setPan2Dxyzmm([0, 0, 0, 1]);
    const tile = nv.screenSlices.find((slice) => slice.axCorSag === 2 && slice.fovMM);
    if (!tile) return;
    const ac = shown.landmarks.AC;
    const pc = shown.landmarks.PC;
    const middle = [0, 1, 2].map((axis) => (ac[axis] + pc[axis]) / 2);
    const across = Math.abs(pc[1] - ac[1]) + 2 * ZOOM_MARGIN_MM;
    const up = Math.max(Math.abs(pc[2] - ac[2]) + 2 * ZOOM_MARGIN_MM, 2 * ZOOM_HALF_HEIGHT_MM);
    const width = Math.abs(tile.leftTopWidthHeight[2]);
    const height = tile.leftTopWidthHeight[3];
    const pixelsPerMm = width / Math.abs(tile.fovMM[0]);
    const zoom = Math.max(1, Math.min(width / across, height / up) / pixelsPerMm);
    const centre = [0, 1].map((axis) => tile.leftTopMM[axis] + tile.fovMM[axis] / 2); // sagittal: y, z
    nv.setPan2Dxyzmm([0, centre[0] - zoom * middle[1], centre[1] - zoom * middle[2], zoom]);
  }

  // niivue draws its crosshair lines a voxel wide whatever the zoom: in the zoomed view, a band as wide as a
  // commissure over the chosen landmark. There the crosshair only chooses the slice, and the marks show where.
  function showView() {
    nv.setCrosshairWidth(zoomed ? 0 : 1);
    if (zoomed) frameAcPc();
    else {
      nv.setSliceType(nv.sliceTypeMultiplanar);
      nv.setPan2Dxyzmm([0, 0, 0, 1]);
    }
    panel.dataset.view = zoomed ? "zoomed" : "whole";
    element("review-zoom").textContent = zoomed ? "whole head" : "zoom on AC-PC";
    drawMarks();
  }

  // The marks are drawn on a canvas over niivue's, at the places niivue's views show those millimetres: in
  // each view a disc at each landmark (a ring when the landmark lies off the view's slice, where it
  // shows its place seen through the slice), and in the axial and coronal views the present result's
  // mid-sagittal plane x = 0. Each view's tile maps its two in-plane world axes linearly to the canvas.
  // In a view of at least CROSS_PIXELS_PER_MM screen pixels a mm (the zoomed one) a disc would hide the
  // commissure under it: there a landmark on the slice is a cross left open around it, its arms ending
  // CROSS_ARM_MM out, a landmark off the slice a ring of that radius, and a SCALE_BAR_MM bar gives the scale.
  const VIEW_AXES = [[0, 1, 2], [0, 2, 1], [1, 2, 0]]; // axial, coronal, sagittal: across, up, depth
  const COLOURS = { AC: "#ff3030", PC: "#30e030", RP: "#3a7bff", plane: "#ffd000" };
  const CROSS_PIXELS_PER_MM = 6;
  const CROSS_ARM_MM = 1.5;
  const CROSS_OPEN_MM = 0.25;

  function canvasPoint(tile, mm) {
    const [across, up] = VIEW_AXES[tile.axCorSag].map((axis) => mm[axis]);
    const box = tile.leftTopWidthHeight.slice();
    let fractionAcross = (across - tile.leftTopMM[0]) / tile.fovMM[0];
    const fractionUp = (up - tile.leftTopMM[1]) / tile.fovMM[1];
    if (box[2] < 0) {
      box[0] += box[2];
      box[2] = -box[2];
      fractionAcross = 1 - fractionAcross;
    }
    return [box[0] + fractionAcross * box[2], box[1] + (1 - fractionUp) * box[3], box[2] / tile.fovMM[0]];
  }

  function drawMarks() {
    marks.width = canvas.width;
    marks.height = canvas.height;
    const pen = marks.getContext("2d");
    pen.clearRect(0, 0, marks.width, marks.height);
    if (!shown) return;
    const crosshair = nv.frac2mm(nv.scene.crosshairPos);
    for (const tile of nv.screenSlices) {
      if (tile.axCorSag > 2 || !tile.fovMM) continue;
      const [, , depthAxis] = VIEW_AXES[tile.axCorSag];
      const box = tile.leftTopWidthHeight;
      pen.save();
      pen.beginPath();
      pen.rect(Math.min(box[0], box[0] + box[2]), box[1], Math.abs(box[2]), box[3]);
      pen.clip();
      if (tile.axCorSag !== 2) {
        const along = VIEW_AXES[tile.axCorSag][1];
        const ends = [tile.leftTopMM[1], tile.leftTopMM[1] + tile.fovMM[1]].map((value) => {
          const point = [0, crosshair[1], crosshair[2]];
          point[along] = value;
          return canvasPoint(tile, point);
        });
        pen.strokeStyle = COLOURS.plane;
        pen.setLineDash([6, 4]);
        pen.beginPath();
        pen.moveTo(ends[0][0], ends[0][1]);
        pen.lineTo(ends[1][0], ends[1][1]);
        pen.stroke();
        pen.setLineDash([]);
      }
      const fine = Math.abs(box[2]) / Math.abs(tile.fovMM[0]) / window.devicePixelRatio >= CROSS_PIXELS_PER_MM;
      pen.font = "12px system-ui, sans-serif";
      for (const name of ["RP", "PC", "AC"]) {
        const point = shown.landmarks[name];
        const [x, y, scale] = canvasPoint(tile, point);
        const onSlice = Math.abs(point[depthAxis] - crosshair[depthAxis]) <= 1;
        const radius = fine ? CROSS_ARM_MM * scale : Math.max(MARK_RADIUS_MM * scale, 3);
        pen.strokeStyle = pen.fillStyle = COLOURS[name];
        pen.beginPath();
        if (fine && onSlice) {
          pen.lineWidth = name === active ? 3 : 2;
          const open = Math.max(CROSS_OPEN_MM * scale, 2);
          for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
            pen.moveTo(x + dx * open, y + dy * open);
            pen.lineTo(x + dx * radius, y + dy * radius);
          }
          pen.stroke();
        } else {
          pen.lineWidth = name === active ? 2 : 1;
          pen.arc(x, y, radius, 0, 2 * Math.PI);
          if (onSlice) pen.fill();
          else pen.stroke();
        }
        pen.fillStyle = "#ffffff"; // the names in white: the colours mark only the places
        pen.fillText(name, x + radius + 4, y - 4);
      }
      if (fine) {
        const length = SCALE_BAR_MM * (Math.abs(box[2]) / Math.abs(tile.fovMM[0]));
        const left = Math.min(box[0], box[0] + box[2]) + 16;
        const bottom = box[1] + box[3] - 16;
        pen.fillStyle = "#ffffff";
        pen.fillRect(left, bottom - 3, length, 3);
        pen.fillText(SCALE_BAR_MM + " mm", left, bottom - 8);
      }
      pen.restore();
    }
  }

  function redraw() {
    drawMarks();
    showMeasures();
  }

  function choose(name) {
    active = name;
    for (const button of panel.querySelectorAll("button[data-landmark]")) {
      button.classList.toggle("chosen", button.dataset.landmark === name);
    }
    moveCrosshairTo(shown.landmarks[name]);
  }

  // niivue sizes its canvas in an animation frame after the viewer is shown (0 × 0 while hidden); the zoomed view
  // is framed for the canvas as it is shown.
  async function canvasSized() {
    while (!(canvas.width > 0 && canvas.height > 0)) await new Promise((resolve) => requestAnimationFrame(resolve));
  }

  async function present(number, view, opened) {
    await nv.loadVolumes([{ url: view.volume, name: "scan.nii.gz" }]);
    await canvasSized();
    shown = { number: number, view: view, landmarks: copyOf(unsaved[number] || view.landmarks) };
    choose(active);
    showView();
    redraw();
    element("review-result").textContent = view.result;
    const picture = element("viewer-picture");
    if (view.figure) picture.src = view.figure;
    panel.dataset.openMilliseconds = String(Math.round(performance.now() - opened));
  }

  async function show(number) {
    const load = ++loads;
    const opened = performance.now();
    shown = null;
    zoomed = true; // each scan opens on its AC and PC
    setState("loading", "loading…");
    try {
      const view = await request("GET", "api/scans/" + number);
      if (load !== loads) return;
      await present(number, view, opened);
      if (load !== loads) return;
      if (unsaved[number]) setState("moved", "moved earlier, not saved");
      else setState("ready", view.fixFile ? "its fix in the fix folder: " + view.fixFile : "");
    } catch (error) {
      if (load === loads) setState("failed", error.message);
    }
  }

  function moved(text) {
    unsaved[shown.number] = shown.landmarks;
    redraw();
    setState("moved", text);
  }

  function step(axis, millimetres) {
    shown.landmarks[active][axis] += millimetres;
    moveCrosshairTo(shown.landmarks[active]);
    moved(active + " moved, not saved");
  }

  async function save() {
    setState("busy", "saving…");
    try {
      const answer = await request("POST", "api/scans/" + shown.number + "/landmarks", shown.landmarks);
      shown.view.fixFile = answer.fixFile;
      delete unsaved[shown.number];
      setState("saved", "saved in the fix folder as " + answer.fixFile);
      return true;
    } catch (error) {
      setState("failed", "not saved: " + error.message);
      return false;
    }
  }

  async function apply() {
    if (unsaved[shown.number] && !(await save())) return;
    const opened = performance.now();
    const load = ++loads;
    setState("busy", "running the scan with its fix…");
    try {
      const view = await request("POST", "api/scans/" + shown.number + "/apply");
      if (load !== loads) return;
      await present(shown.number, view, opened);
      setState("applied", "applied " + view.fixFile + ": the QC picture and the result below are the new ones");
    } catch (error) {
      if (load === loads) setState("failed", "not applied: " + error.message);
    }
  }

  function reset() {
    delete unsaved[shown.number];
    shown.landmarks = copyOf(shown.view.landmarks);
    choose(active);
    redraw();
    setState("ready", "back to the landmarks loaded");
  }

  function toggleView() {
    zoomed = !zoomed;
    showView();
  }

  const busy = () => !shown || panel.dataset.state === "busy" || panel.dataset.state === "loading";

  for (const button of panel.querySelectorAll("button[data-landmark]")) {
    button.addEventListener("click", () => !busy() && choose(button.dataset.landmark));
  }
  element("review-save").addEventListener("click", () => !busy() && save());
  element("review-apply").addEventListener("click", () => !busy() && apply());
  // Where the server cannot run a scan (no dataset given, or per-volume results), apply answers how to.
  if (!settings.canApply) element("review-apply").title = "save, then tells how to run this scan again with its fix (a)";
  element("review-reset").addEventListener("click", () => !busy() && reset());
  element("review-zoom").addEventListener("click", () => !busy() && toggleView());

  // Only a press or drag of the left button in a view moves the landmark; the wheel and the keys of niivue
  // move the crosshair through the slices without touching it.
  canvas.addEventListener("pointerdown", (event) => {
    pointerDown = event.button === 0;
  });
  window.addEventListener("pointerup", () => {
    pointerDown = false;
  });
  nv.onLocationChange = (location) => {
    if (!pointerDown || busy()) {
      drawMarks();
      return;
    }
    shown.landmarks[active] = Array.from(location.mm).slice(0, 3);
    moved(active + " moved, not saved");
  };
  new ResizeObserver(() => requestAnimationFrame(drawMarks)).observe(canvas);

  // Before the report page's own keys, and only while the viewer shows a scan: they move landmarks then.
  document.addEventListener(
    "keydown",
    (event) => {
      if (viewer.hidden || busy() || event.ctrlKey || event.metaKey || event.altKey) return;
      if (event.target.matches && event.target.matches("input, textarea")) return;
      const key = event.key;
      if (Object.hasOwn(KEY_STEPS, key)) {
        const [axis, sign] = KEY_STEPS[key];
        step(axis, sign * (event.shiftKey ? FINE_STEP_MM : STEP_MM));
      } else if (Object.hasOwn(KEY_LANDMARKS, key)) choose(KEY_LANDMARKS[key]);
      else if (key === "s") save();
      else if (key === "a") apply();
      else if (key === "r") reset();
      else if (key === ZOOM_KEY) toggleView();
      else return;
      event.preventDefault();
      event.stopPropagation();
    },
    true
  );

  document.addEventListener("scan-shown", (event) => {
    if (!shown || shown.number !== event.detail.index) show(event.detail.index);
  });
  // One rating request at a time, in the order they were made: the server's threads could otherwise store
  // a rating over the note made after it.
  let ratingsSent = Promise.resolve();
  document.addEventListener("rating-change", (event) => {
    const notice = element("review-notice");
    ratingsSent = ratingsSent.then(() => request("POST", "api/ratings", event.detail)).then(
      () => {
        notice.hidden = true;
      },
      (error) => {
        notice.textContent = "The rating of " + event.detail.file + " was not stored on the server: " + error.message;
        notice.hidden = false;
      }
    );
  });
  const keys = document.querySelector("#scans .keys").lastChild;
  keys.textContent = keys.textContent.replace(
    "Ratings stay in this browser until exported.",
    "Ratings are stored by the server in the output folder (acpc_ratings.tsv)."
  );
})();
