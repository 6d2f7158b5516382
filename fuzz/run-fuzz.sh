#!/usr/bin/env bash
# Builds and runs the fuzz targets natively on Linux (clang, libFuzzer, ASan, UBSan).
#   run-fuzz.sh build FIXTURE_FOLDER DIR      configure and build into DIR, make the seeds
#   run-fuzz.sh run DIR TARGET SECONDS [libFuzzer options...]
#                                             fuzz one target; its corpus grows in DIR/corpus
#   run-fuzz.sh targets                       the target names, one a line
# A crash or a broken invariant fails the run and leaves the input in DIR/crashes; the message
# says how to replay it. Inputs that once broke a parser live in fuzz/regressions/TARGET and are
# replayed at the start of every run; fuzz/TARGET.dict, when present, lists the format's markers.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
targets=(exif_reader_fuzz jpeg_header_fuzz gif_canvas_fuzz thumb_record_fuzz probe_parser_fuzz settings_json_fuzz progress_line_fuzz)
targets+=(bencode_fuzz)
targets+=(tar_listing_fuzz)
targets+=(json_format_fuzz)
targets+=(exif_splice_fuzz)

case "${1:-}" in
targets)
  printf '%s\n' "${targets[@]}"
  ;;
build)
  fixtures=${2:?fixture folder}
  dir=${3:?build folder}
  command -v clang++ >/dev/null || { echo "run-fuzz: clang++ is missing (tools/setup-debian.sh installs it)" >&2; exit 1; }
  # The native build must not inherit the Windows cross toolchain's settings.
  env -u CC -u CXX -u CMAKE_TOOLCHAIN_FILE cmake -S "$here" -B "$dir" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$dir" -j"${ZAV_FUZZ_JOBS:-1}"
  bash "$here/make-seeds.sh" "$fixtures" "$dir/seeds"
  ;;
run)
  dir=${2:?build folder}
  target=${3:?target}
  seconds=${4:?seconds}
  shift 4
  [ -x "$dir/$target" ] || { echo "run-fuzz: $dir/$target is not built (run-fuzz.sh build first)" >&2; exit 1; }
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus" "$dir/crashes"
  inputs=("$corpus" "$dir/seeds/$target")
  [ -d "$here/regressions/$target" ] && inputs+=("$here/regressions/$target")
  # The markers and fields of the format, when the target has a dictionary of them.
  options=()
  [ -f "$here/$target.dict" ] && options+=("-dict=$here/$target.dict")
  log="$dir/$target.log"
  set +e
  # -max_len: the seeds' own lengths (64 KiB for JPEG starts) bound what is tried.
  "$dir/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$dir/crashes/$target-" "${options[@]}" "$@" "${inputs[@]}" >"$log" 2>&1
  rc=$?
  set -e
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$log" || true
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log"
    echo "run-fuzz: $target failed (exit $rc); full log in $log" >&2
    for crash in "$dir"/crashes/"$target"-*; do
      [ -f "$crash" ] && echo "replay: $dir/$target $crash" >&2
    done
    exit 1
  fi
  ;;
*)
  sed -n '2,10p' "$0" >&2
  exit 2
  ;;
esac
