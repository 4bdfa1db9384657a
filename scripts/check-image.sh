#!/usr/bin/env bash
# Runs the BIDS app's image as a container engine would, without one, and compares its derivatives with the build
# tree's:
#   sudo bash scripts/check-image.sh [--image LAYOUT:TAG] [--build BUILD_DIR] [--bids BIDS_DIR] [WORK_FOLDER]
# Defaults: build-image/oci:tessaloid (scripts/build-image.sh), build/, the sample BIDS dataset made by
# scripts/sample_bids.py in WORK_FOLDER/bids, and WORK_FOLDER build-image/check.
# `umoci unpack` makes a runtime bundle of the image; its config.json gives the process (the entry point and
# command, environment and working folder). That process runs in the bundle's rootfs with chroot, the dataset
# bind-mounted read-only at /data and an empty folder at /out, with the arguments `/data /out participant`, then
# `/data /out group`: what `docker run --rm -v BIDS:/data:ro -v OUT:/out IMAGE /data /out participant` runs.
# BUILD_DIR/tessaloid-bids runs the same two levels on the same dataset, and tests/cohort/compare_derivatives.py
# compares the two output folders: every derivative file's bytes (run records and logs left out) and the group
# table without its times. Two things may differ, as they name the install rather than the results: the version in
# dataset_description.json (the package's in the image, `git describe` in the build) and the model's path in each
# scan's _acpc.txt and image sidecar, provided the model is the same bytes (the SHA-256 each --version names). The
# comparison is made on a copy of the image's output with the build's version and model path put in their place.
# Needs root (chroot and bind mounts). CTest and CI do not run it.
set -euo pipefail

fail() { echo "check-image.sh: $*" >&2; exit 1; }

repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
image="$repository/build-image/oci:tessaloid"
build="$repository/build"
bids=""
work=""
while (($#)); do
  case $1 in
    --image | --build | --bids)
      (($# >= 2)) || fail "$1 needs a value"
      case $1 in --image) image=$2 ;; --build) build=$2 ;; --bids) bids=$2 ;; esac
      shift 2 ;;
    -h | --help) awk 'NR > 1 && !/^#/ {exit} NR > 1' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) fail "unknown option $1" ;;
    *) [[ -z $work ]] || fail "one WORK_FOLDER only"; work=$1; shift ;;
  esac
done
[[ $(id -u) -eq 0 ]] || fail "needs root: it bind-mounts the dataset into the image's root and enters it with chroot"
command -v umoci >/dev/null 2>&1 || fail "umoci is missing (apt-get install --no-install-recommends umoci)"
layout=${image%:*}
[[ -f $layout/index.json ]] || fail "no OCI image layout at $layout (make it with scripts/build-image.sh)"
[[ -x $build/tessaloid-bids ]] ||
  fail "no $build/tessaloid-bids to compare with (build it: cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j2)"
work=$(mkdir -p "${work:-$repository/build-image/check}" && cd "${work:-$repository/build-image/check}" && pwd)
bundle="$work/bundle"
rootfs="$bundle/rootfs"

mounted=()
leave() {
  local index
  for ((index = ${#mounted[@]} - 1; index >= 0; index--)); do
    mountpoint -q "${mounted[index]}" && { umount -R "${mounted[index]}" || umount -R -l "${mounted[index]}"; }
  done
  return 0
}
trap leave EXIT
for point in proc dev data out; do
  mountpoint -q "$rootfs/$point" 2>/dev/null && umount -R -l "$rootfs/$point"
done
rm -rf "$bundle" "$work/out-image" "$work/out-build"

if [[ -z $bids ]]; then
  bids="$work/bids"
  if [[ ! -f $bids/dataset_description.json ]]; then
    echo "Making the sample BIDS dataset in $bids ..."
    /usr/bin/python3 "$repository/scripts/sample_bids.py" "$bids" >"$work/sample_bids.log" 2>&1 ||
      fail "scripts/sample_bids.py failed; see $work/sample_bids.log"
  fi
fi
bids=$(realpath "$bids")
[[ -f $bids/dataset_description.json ]] || fail "$bids is no BIDS dataset (no dataset_description.json)"

echo "Unpacking $image into $bundle ..."
umoci unpack --image "$image" "$bundle" >"$work/unpack.log" 2>&1 || fail "umoci unpack of $image failed; see $work/unpack.log"
# The process the image's configuration asks for, as the runtime bundle states it: NUL-separated arguments, the
# environment and the working folder.
process=$(/usr/bin/python3 - "$bundle/config.json" <<'EOF'
import json, sys
process = json.load(open(sys.argv[1]))["process"]
print(json.dumps({"args": process["args"], "env": process.get("env", []), "cwd": process.get("cwd", "/")}))
EOF
) || fail "could not read the process of $bundle/config.json"
mapfile -t entrypoint < <(/usr/bin/python3 -c 'import json,sys; print("\n".join(json.loads(sys.argv[1])["args"]))' "$process")
mapfile -t environment < <(/usr/bin/python3 -c 'import json,sys; print("\n".join(json.loads(sys.argv[1])["env"]))' "$process")
cwd=$(/usr/bin/python3 -c 'import json,sys; print(json.loads(sys.argv[1])["cwd"])' "$process")
echo "Entry point: ${entrypoint[*]}; working folder: $cwd; environment: ${environment[*]}"
[[ ${entrypoint[0]:-} == tessaloid-bids ]] || fail "the image's entry point is '${entrypoint[*]}', not tessaloid-bids"

mkdir -p "$work/out-image" "$work/out-build" "$rootfs/data" "$rootfs/out"
mount -t proc proc "$rootfs/proc" || fail "could not mount proc on $rootfs/proc"
mounted+=("$rootfs/proc")
mount --rbind /dev "$rootfs/dev" || fail "could not bind /dev on $rootfs/dev"
mounted+=("$rootfs/dev")
mount --make-rslave "$rootfs/dev" || fail "could not make $rootfs/dev a slave mount"
mount --bind "$bids" "$rootfs/data" || fail "could not bind $bids on $rootfs/data"
mounted+=("$rootfs/data")
mount -o remount,bind,ro "$rootfs/data" || fail "could not make $rootfs/data read-only"
mount --bind "$work/out-image" "$rootfs/out" || fail "could not bind $work/out-image on $rootfs/out"
mounted+=("$rootfs/out")
touch "$rootfs/data/.write-test" 2>/dev/null && { rm -f "$rootfs/data/.write-test"; fail "/data is writable in the root"; }

in_image() {
  chroot "$rootfs" /usr/bin/env -i "${environment[@]}" /bin/sh -c 'cd "$0" && exec "$@"' "$cwd" "${entrypoint[@]}" "$@"
}
image_version_text=$(in_image --version) || fail "the image's tessaloid-bids --version failed"
echo "Image: $(head -n 1 <<<"$image_version_text")"
for level in participant group; do
  echo "Image: ${entrypoint[*]} /data /out $level ..."
  in_image /data /out "$level" >"$work/image-$level.log" 2>&1 ||
    fail "the image's $level level failed; see $work/image-$level.log"
done
build_version_text=$("$build/tessaloid-bids" --version) || fail "$build/tessaloid-bids --version failed"
echo "Build: $(head -n 1 <<<"$build_version_text")"
for level in participant group; do
  echo "Build: $build/tessaloid-bids $bids $work/out-build $level ..."
  "$build/tessaloid-bids" "$bids" "$work/out-build" "$level" >"$work/build-$level.log" 2>&1 ||
    fail "the build's $level level failed; see $work/build-$level.log"
done
leave
mounted=()

# Two things name the install rather than the results: the version (dataset_description.json's GeneratedBy: the
# package's version in the image, `git describe` in the build) and the model's path (each scan's _acpc.txt and
# image sidecar). The model must be the same bytes (its SHA-256, as --version names it); a copy of the image's
# output with the build's version and model path in their place must then be the build's output byte for byte.
model_of() { sed -n 's/^model \(.*\) (SHA-256 \([0-9a-f]*\))$/\1 \2/p' <<<"$1"; }
read -r image_model image_sha <<<"$(model_of "$image_version_text")"
read -r build_model build_sha <<<"$(model_of "$build_version_text")"
[[ -n ${image_sha:-} && -n ${build_sha:-} ]] || fail "could not read the model's path and SHA-256 from --version"
echo "Model: image $image_model, build $build_model (SHA-256 $image_sha and $build_sha)"
[[ $image_sha == "$build_sha" ]] || fail "the image's model is not the build's (SHA-256 $image_sha and $build_sha)"
rm -rf "$work/out-image-compared"
cp -a "$work/out-image" "$work/out-image-compared"
/usr/bin/python3 - "$work/out-image-compared" "$work/out-build" "$image_model" "$build_model" <<'EOF' ||
import json, os, sys
folder, reference, image_model, build_model = sys.argv[1:]
path = os.path.join(folder, "dataset_description.json")
description = json.load(open(path, encoding="utf-8"))
versions = [description["GeneratedBy"][0]["Version"],
            json.load(open(os.path.join(reference, "dataset_description.json")))["GeneratedBy"][0]["Version"]]
print("GeneratedBy Version: image %s, build %s" % tuple(versions))
description["GeneratedBy"][0]["Version"] = versions[1]
open(path, "w", encoding="utf-8").write(json.dumps(description, indent=2) + "\n")
changed = 0
for parent, folders, names in os.walk(folder):
    folders[:] = [name for name in folders
                  if os.path.relpath(os.path.join(parent, name), folder) not in ("logs", ".work")]
    for name in names:
        if name.endswith((".txt", ".json", ".tsv")):
            path = os.path.join(parent, name)
            text = open(path, encoding="utf-8").read()
            if image_model in text:
                open(path, "w", encoding="utf-8").write(text.replace(image_model, build_model))
                changed += 1
print(f"The build's model path put in place of the image's in {changed} files")
EOF
  fail "could not make the comparable copy $work/out-image-compared"
echo "Comparing the derivatives ..."
/usr/bin/python3 "$repository/tests/cohort/compare_derivatives.py" "$work/out-build" "$work/out-image-compared" ||
  fail "the image's derivatives ($work/out-image) differ from the build's ($work/out-build)"
echo "The image's BIDS app writes the same derivatives as $build/tessaloid-bids on $bids."
