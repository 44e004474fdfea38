# Front door: `make` builds, `make run` sets up and plays, `make test` sets up and runs the suite.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES = libsdl1.2-compat-dev libgl-dev cmake g++ pkg-config libgtest-dev xvfb xauth xdotool \
           zlib1g-dev desktop-file-utils appstream libcurl4-openssl-dev gettext
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)

FUZZ_PACKAGES = clang libclang-rt-14-dev
FUZZ_SECONDS ?=

# The browser build: Debian's emscripten, whose emcc wants Debian's acorn and its own python.
WEB_BUILD ?= build-web
WEB_PORT ?= 8014
WEB_PACKAGES = emscripten node-acorn python3 cmake
WEB_TEST_PACKAGES = chromium
WEB_ENV = NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3

.PHONY: all build run test deps install-missing fuzz clean web web-zip serve-web test-web
.PHONY: install install-stage install-files uninstall deb test-deb
.PHONY: serve-levels test-server bench-server

# The level server (server/): Debian's FastAPI, uvicorn and psycopg, run by Debian's own python.
SERVER_PYTHON = /usr/bin/python3
SERVER_PACKAGES = python3 python3-fastapi python3-uvicorn python3-psycopg python3-psycopg-pool \
                  python3-httpx util-linux
SERVER_TEST_PACKAGES = python3-pytest postgresql
LEVELS_DATABASE ?= $(or $(UMBRA_LEVELS_DATABASE),levels.sqlite3)
LEVELS_PORT ?= 8034
LEVELS_OPTIONS ?=
PYTEST = $(SERVER_PYTHON) -m pytest -q -p no:cacheprovider

# The Debian package, built with dpkg-buildpackage from debian/; it lands in $(DEB_OUT).
DEB_PACKAGES = dpkg-dev debhelper fakeroot lintian cmake g++ pkgconf libgl-dev libgtest-dev \
               libsdl1.2-compat-dev zlib1g-dev libcurl4-openssl-dev gettext
DEB_TEST_PACKAGES = xvfb xauth xdotool
DEB_OUT ?= build-deb

# make install [PREFIX=/usr/local] [DESTDIR=...]: the game, its data, the launcher `umbra`, the menu
# entry, the icons, the AppStream metainfo and the manual page. The list of what was installed is kept
# beside the data, and make uninstall removes exactly those files (packaging/install-tree checks each).
# The folders under PREFIX follow Debian's games layout where the package sets them.
PREFIX ?= /usr/local
APP_ID = org.umbragame.Umbra
ICON_SIZES = 16 32 48 64 128 256
BIN_SUB ?= bin
GAME_SUB ?= lib/umbra
SHARE_SUB ?= share/games/umbra
GAME_DIR = $(PREFIX)/$(GAME_SUB)
SHARE_DIR = $(PREFIX)/$(SHARE_SUB)
MANIFEST_SUB = $(SHARE_SUB)/installed-files
OLD_MANIFESTS = share/umbra/installed-files
STAGE ?= $(BUILD)/install-stage

all: build

build:
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

deps:
	@$(MAKE) --no-print-directory install-missing LIST="$(PACKAGES)"

install-missing:
	@missing=""; for p in $(LIST); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	fi

run: deps build
	./$(BUILD)/game

test: deps build
	@$(MAKE) --no-print-directory install-missing LIST="$(SERVER_PACKAGES)"  # the level server's client test
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Habits CI keeps: our sources in the committed .clang-format (make format rewrites them so), the
# Python passing flake8 (.flake8) and the JavaScript eslint (.eslintrc.json), and a build in which
# a warning is an error, in its own folder (CI builds its test build that way).
FORMAT_SOURCES = $(shell git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' \
                 'tools/*.h' 'web/*.cpp')
LINT_DIRS = web tests tools server
PY_SOURCES = $(sort $(shell git ls-files $(foreach d,$(LINT_DIRS),'$(d)/*.py')) \
             $(shell git grep -lE '^\#!.*python' -- $(LINT_DIRS)))
JS_SOURCES = $(shell git ls-files $(foreach d,$(LINT_DIRS),'$(d)/*.js' '$(d)/*.mjs'))
LINT_PACKAGES = clang-format flake8 eslint
.PHONY: check-format format warnings
check-format:
	@$(MAKE) --no-print-directory install-missing LIST="$(LINT_PACKAGES)"
	@clang-format --dry-run -Werror $(FORMAT_SOURCES) && echo "check-format: every source is formatted."
	@flake8 $(PY_SOURCES) && echo "check-format: flake8 finds nothing in the Python."
	@NODE_PATH=/usr/share/nodejs eslint $(JS_SOURCES) && echo "check-format: eslint finds nothing in the JavaScript."
format:
	@$(MAKE) --no-print-directory install-missing LIST=clang-format
	clang-format -i $(FORMAT_SOURCES)
warnings: deps
	@$(MAKE) --no-print-directory build BUILD=build-werror CMAKE_ARGS=-DGAME_WERROR=ON

# Each libFuzzer harness, built with clang in its own folder: a million executions each, or FUZZ_SECONDS.
fuzz: deps
	@$(MAKE) --no-print-directory install-missing LIST="$(FUZZ_PACKAGES)"
	@CXX=clang++ cmake -S . -B build-fuzz -DGAME_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	tests/fuzz/run $(FUZZ_SECONDS)

# The page's icons come from the desktop's icon tool, built on the desktop side first.
web: deps
	@$(MAKE) --no-print-directory install-missing LIST="$(WEB_PACKAGES)"
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null && cmake --build $(BUILD) -j $(JOBS) --target gen-icons >/dev/null
	@mkdir -p $(WEB_BUILD) && $(BUILD)/gen-icons $(WEB_BUILD)/icons >/dev/null
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DGAME_ICONS=$(abspath $(WEB_BUILD))/icons >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# One archive of the page for any static host: relative paths, no server features needed.
web-zip: web
	python3 web/pack.py zip $(WEB_BUILD) $(WEB_BUILD)/umbra-web.zip
	@echo "Wrote $(WEB_BUILD)/umbra-web.zip"

serve-web: web
	python3 web/serve.py $(WEB_BUILD) $(WEB_PORT)

test-web: web
	@$(MAKE) --no-print-directory install-missing LIST="$(WEB_TEST_PACKAGES)"
	node $(WEB_BUILD)/tests/test_readers.js
	python3 web/test_web.py $(WEB_BUILD)
	python3 web/test_link.py $(WEB_BUILD)
	python3 web/test_serve.py
	python3 web/test_page.py $(WEB_BUILD)
	@$(MAKE) --no-print-directory install-missing LIST="$(SERVER_PACKAGES)"
	@cmake --build $(BUILD) -j $(JOBS) --target game >/dev/null  # the level server's checker
	$(SERVER_PYTHON) web/test_shared.py $(WEB_BUILD)

# Serves the level API on http://127.0.0.1:$(LEVELS_PORT)/api/levels from an SQLite file (or a
# postgresql:// URL in LEVELS_DATABASE), checking proofs with this build's game.
serve-levels: deps build
	@$(MAKE) --no-print-directory install-missing LIST="$(SERVER_PACKAGES)"
	PYTHONPATH=server $(SERVER_PYTHON) -m umbra_levels --game $(BUILD)/game \
	  --database "$(LEVELS_DATABASE)" --port $(LEVELS_PORT) $(LEVELS_OPTIONS)

# The server's tests, once on SQLite and once on a throwaway PostgreSQL cluster.
test-server: deps build
	@$(MAKE) --no-print-directory install-missing LIST="$(SERVER_PACKAGES) $(SERVER_TEST_PACKAGES)"
	cd server && UMBRA_GAME=$(abspath $(BUILD))/game $(PYTEST) tests
	cd server && UMBRA_GAME=$(abspath $(BUILD))/game tests/with_postgres $(PYTEST) tests

# The server under load on both databases: 1 000 levels published, then listed while 50 clients post
# runs (server/bench.py prints requests a second and latencies).
bench-server: deps build
	@$(MAKE) --no-print-directory install-missing LIST="$(SERVER_PACKAGES) postgresql"
	UMBRA_GAME=$(abspath $(BUILD))/game $(SERVER_PYTHON) server/bench.py
	UMBRA_GAME=$(abspath $(BUILD))/game server/tests/with_postgres $(SERVER_PYTHON) server/bench.py

deb:
	@$(MAKE) --no-print-directory install-missing LIST="$(DEB_PACKAGES)"
	dpkg-buildpackage -us -uc -b
	@mkdir -p "$(DEB_OUT)"
	@v=$$(dpkg-parsechangelog -S Version); a=$$(dpkg --print-architecture); \
	  for f in umbra_$${v}_$${a}.deb umbra-dbgsym_$${v}_$${a}.deb umbra_$${v}_$${a}.buildinfo \
	           umbra_$${v}_$${a}.changes; do [ ! -e "../$$f" ] || mv -f "../$$f" "$(DEB_OUT)/"; done
	@echo "Built $$(ls $(DEB_OUT)/umbra_*.deb | grep -v dbgsym)"

# Builds the package, checks it with lintian, installs it on this machine with apt-get, plays its
# title from a scratch folder as a player with their own HOME, and removes it again.
test-deb: deb
	@$(MAKE) --no-print-directory install-missing LIST="$(DEB_TEST_PACKAGES)"
	tests/test_deb.sh "$(DEB_OUT)"

clean:
	rm -rf $(BUILD) $(WEB_BUILD) $(DEB_OUT)

install: build
	@$(MAKE) --no-print-directory install-files

# The tree under PREFIX, laid out in $(STAGE)/root from an existing build (the tests call it while
# the build is in use); the package copies it as it is.
install-stage:
	@test -x "$(BUILD)/game" && test -x "$(BUILD)/gen-icons" || { echo "install: build first (make)"; exit 1; }
	@rm -rf "$(STAGE)" && mkdir -p "$(STAGE)/root"
	@"$(BUILD)/gen-icons" "$(STAGE)/icons" >/dev/null
	@cd "$(STAGE)/root" && mkdir -p "$(BIN_SUB)" "$(GAME_SUB)" "$(SHARE_SUB)/data" share/applications \
	    share/metainfo share/man/man6
	@sed -e 's|@GAME@|$(GAME_DIR)/game|' -e 's|@DATA@|$(SHARE_DIR)/data|' packaging/umbra.in \
	    > "$(STAGE)/root/$(BIN_SUB)/umbra" && chmod 755 "$(STAGE)/root/$(BIN_SUB)/umbra"
	@install -m755 "$(BUILD)/game" "$(STAGE)/root/$(GAME_SUB)/game"
	@to=$$(cd "$(STAGE)/root/$(SHARE_SUB)/data" && pwd) && cd data && find . -type f | \
	  while IFS= read -r f; do install -Dm644 "$$f" "$$to/$$f" || exit 1; done
	@install -m644 packaging/$(APP_ID).desktop packaging/$(APP_ID).metainfo.xml "$(STAGE)"
	@mv "$(STAGE)/$(APP_ID).desktop" "$(STAGE)/root/share/applications/"
	@mv "$(STAGE)/$(APP_ID).metainfo.xml" "$(STAGE)/root/share/metainfo/"
	@install -m644 packaging/umbra.6 "$(STAGE)/root/share/man/man6/umbra.6"
	@for s in $(ICON_SIZES); do \
	  install -Dm644 "$(STAGE)/icons/$${s}x$${s}/apps/umbra.png" \
	    "$(STAGE)/root/share/icons/hicolor/$${s}x$${s}/apps/umbra.png" || exit 1; \
	done

install-files: install-stage
	@packaging/install-tree install "$(STAGE)/root" "$(DESTDIR)$(PREFIX)" "$(PREFIX)" "$(MANIFEST_SUB)" \
	    $(OLD_MANIFESTS)

uninstall:
	@packaging/install-tree uninstall "$(DESTDIR)$(PREFIX)" "$(PREFIX)" "$(MANIFEST_SUB)" $(OLD_MANIFESTS)
