#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, only when missing.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  # The linker of the builds (CMakeLists.txt: VC_FAST_LINKER).
  lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev zlib1g-dev
  liblcms2-2 liblcms2-dev
  # The GPU back end: OpenGL 3.3 core through libepoxy on EGL; the tests run
  # it headless on Mesa's llvmpipe (EGL surfaceless).
  libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  # Windows: SDL2 on X11 with GLX (Mesa), the X11 headers for reading window
  # pixels and for window properties and shapes (libxext: the shape of a
  # layered window), and the virtual display the UI tests run on.
  libsdl2-dev libx11-dev libxext-dev xvfb xauth libglx-mesa0
  # JPEG decoding (the version-62 interface), linked into the program.
  libjpeg62-turbo-dev
  # Text: FreeType outlines, HarfBuzz shaping, fontconfig matching, and the
  # fonts the tests and the default UI font ("Arial" through Liberation's
  # metric aliases) rely on.
  libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2
  zip unzip python3 tzdata locales
  # The desktop's opener (xdg-open): output files, folders and web pages are
  # handed to it.
  xdg-utils
  # The end-to-end test drives the program's windows by synthesized X input;
  # the menus' road test also needs a window manager (minimising, activating
  # a window from outside) and the X window tools (xprop, xwininfo).
  xdotool openbox x11-utils
  # Test pictures made at test time by the graphics tests, and the reference
  # decoders they compare with (libpng and giflib are linked into the tests
  # and benchmarks only).
  imagemagick libjpeg-turbo-progs giflib-tools libpng-dev libgif-dev
  # FFmpeg 5.1: the headers the media layer is built against (the libraries
  # are bound at run time by soname).
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev
  # HEIC, HEIF and AVIF pictures: libheif (its libde265, dav1d and aom
  # decoders come with libheif1): the headers, the library loaded by soname
  # when the first such picture is read.
  libheif-dev
)
# FFmpeg's command-line tool makes the test clips and the GPU tests' reference
# frames at test time, and the sample clip `tools/run.sh` converts when it is
# given no file. Installed for the tests unless VC_TESTS=0 says none are built,
# and when VC_SAMPLE=1 asks for the sample.
# heif-enc, heif-convert and avifenc/avifdec write and decode the HEIF and
# AVIF test pictures. exiv2 writes EXIF and IPTC into the test JPEGs and is
# the reading peer of the metadata tests.
CLIP_PACKAGES=(ffmpeg libheif-examples libavif-bin exiv2)
if [ "${VC_TESTS:-1}" != "0" ] || [ "${VC_SAMPLE:-0}" = "1" ]; then
  PACKAGES+=("${CLIP_PACKAGES[@]}")
fi
# cairo: the reference the tests compare the generated button pictures with
# (linked into the tests only), and the peer the benchmarks time vector path
# filling and the button generator beside.
TEST_PACKAGES=(libcairo2-dev)
if [ "${VC_TESTS:-1}" != "0" ] || [ "${VC_BENCH:-0}" = "1" ]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
fi
# Peers the benchmarks compare against (bench/ only, never linked into the
# program or the tests); installed only when VC_BENCH=1 is set.
BENCH_PACKAGES=(
  libpugixml-dev rapidjson-dev libinih-dev
  libswscale-dev libpixman-1-dev libmuparser-dev
  # The encoding anchor (bench/anchor.sh) times the converter against it.
  handbrake-cli bc
  # The slideshow rows time the program beside melt.
  melt
  # WebP stills through FFmpeg are timed beside libwebp's own decode.
  libwebp-dev
  # EXIF and IPTC reading is timed beside libexiv2 reading the same JPEG.
  libexiv2-dev
  # The undo's packed integers are timed beside protobuf's varints.
  libprotobuf-dev
)
if [ "${VC_BENCH:-0}" = "1" ]; then
  PACKAGES+=("${BENCH_PACKAGES[@]}")
fi
# The fuzz targets are built with clang's libFuzzer (tools/fuzz.sh, and the
# build check of tools/test.sh); the test build replays their inputs with the
# ordinary compiler. libclang-rt holds libFuzzer and clang's sanitizer
# runtimes.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
if [ "${VC_FUZZ:-0}" = "1" ] || { [ "${VC_TESTS:-1}" != "0" ] && [ "${VC_FUZZ_BUILD:-1}" != "0" ]; }; then
  PACKAGES+=("${FUZZ_PACKAGES[@]}")
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The project value codecs are tested once more under a locale whose decimal
# separator is a comma; generate de_DE.UTF-8 when it is missing.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  if [ -f /etc/locale.gen ] && grep -q '^# *de_DE.UTF-8' /etc/locale.gen; then
    $SUDO sed -i 's/^# *de_DE.UTF-8/de_DE.UTF-8/' /etc/locale.gen
  fi
  $SUDO locale-gen >/dev/null
fi
