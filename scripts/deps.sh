# Sourced by scripts/run and scripts/test: installs the Debian packages that
# are missing, and nothing when all are there.

# ensure_packages PKG...
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q || return 1
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# What the program needs to build and run; Qt's own Japanese texts for its
# dialogs come with qt6-translations-l10n, and Qt's linguist tools
# (qt6-l10n-tools, qt6-tools-dev) build the window's English into it.
RUN_PACKAGES=(g++ cmake make pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev zlib1g-dev libjpeg62-turbo-dev libpng-dev
              fonts-ipafont-gothic qt6-translations-l10n qt6-l10n-tools qt6-tools-dev)
# What the test suite and benchmarks need beyond that: GoogleTest, Google
# Benchmark, the independent QR tools used as test oracles and peers,
# ImageMagick for re-saving screenshots as a player's image tools do, and a
# virtual screen for looking at the window.
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev libzxing-dev
               qrencode libqrencode-dev imagemagick xvfb xauth python3 python3-pil libjpeg-turbo-progs)
