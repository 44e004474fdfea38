# Front door: `make` builds, `make run` sets up and plays, `make test` sets up and runs the suite.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES = libsdl1.2-compat-dev libgl-dev cmake g++ pkg-config libgtest-dev xvfb xauth xdotool \
           zlib1g-dev desktop-file-utils appstream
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
.PHONY: install install-files uninstall

# make install [PREFIX=/usr/local] [DESTDIR=...]: the game, its data, the launcher `umbra`, the menu
# entry, the icons and the AppStream metainfo. The list of what was installed is kept beside the
# data, and make uninstall removes exactly those files.
PREFIX ?= /usr/local
APP_ID = org.umbragame.Umbra
ICON_SIZES = 16 32 48 64 128 256
GAME_DIR = $(PREFIX)/lib/umbra
SHARE_DIR = $(PREFIX)/share/umbra
MANIFEST = $(DESTDIR)$(SHARE_DIR)/installed-files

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
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Habits CI keeps: our sources in the committed .clang-format (make format rewrites them so), and a
# build in which a warning is an error, in its own folder (CI builds its test build that way).
FORMAT_SOURCES = $(shell git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' \
                 'tools/*.h' 'web/*.cpp')
.PHONY: check-format format warnings
check-format:
	@$(MAKE) --no-print-directory install-missing LIST=clang-format
	@clang-format --dry-run -Werror $(FORMAT_SOURCES) && echo "check-format: every source is formatted."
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
	@cmake -S . -B $(BUILD) >/dev/null && cmake --build $(BUILD) -j $(JOBS) --target gen-icons >/dev/null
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

clean:
	rm -rf $(BUILD) $(WEB_BUILD)

install: build
	@$(MAKE) --no-print-directory install-files

# The install itself, from an existing build (the tests call it while the build is in use).
install-files:
	@test -x $(BUILD)/game && test -x $(BUILD)/gen-icons || { echo "install: build first (make)"; exit 1; }
	@rm -rf $(BUILD)/install-stage && mkdir -p $(BUILD)/install-stage
	$(BUILD)/gen-icons $(BUILD)/install-stage/icons
	sed -e 's|@GAME@|$(GAME_DIR)/game|' -e 's|@DATA@|$(SHARE_DIR)/data|' packaging/umbra.in \
	    > $(BUILD)/install-stage/umbra
	install -Dm755 $(BUILD)/game $(DESTDIR)$(GAME_DIR)/game
	install -Dm755 $(BUILD)/install-stage/umbra $(DESTDIR)$(PREFIX)/bin/umbra
	install -d $(DESTDIR)$(SHARE_DIR)/data
	install -m644 $$(find data -maxdepth 1 -type f) $(DESTDIR)$(SHARE_DIR)/data/
	install -d $(DESTDIR)$(SHARE_DIR)/data/proofs
	install -m644 data/proofs/* $(DESTDIR)$(SHARE_DIR)/data/proofs/
	install -Dm644 packaging/$(APP_ID).desktop $(DESTDIR)$(PREFIX)/share/applications/$(APP_ID).desktop
	install -Dm644 packaging/$(APP_ID).metainfo.xml $(DESTDIR)$(PREFIX)/share/metainfo/$(APP_ID).metainfo.xml
	for s in $(ICON_SIZES); do \
	  install -Dm644 $(BUILD)/install-stage/icons/$${s}x$${s}/apps/umbra.png \
	    $(DESTDIR)$(PREFIX)/share/icons/hicolor/$${s}x$${s}/apps/umbra.png || exit 1; \
	done
	@{ echo $(GAME_DIR)/game; echo $(PREFIX)/bin/umbra; \
	   for f in data/* data/proofs/*; do test -f "$$f" && echo $(SHARE_DIR)/$$f; done; \
	   echo $(PREFIX)/share/applications/$(APP_ID).desktop; \
	   echo $(PREFIX)/share/metainfo/$(APP_ID).metainfo.xml; \
	   for s in $(ICON_SIZES); do echo $(PREFIX)/share/icons/hicolor/$${s}x$${s}/apps/umbra.png; done; \
	   echo $(SHARE_DIR)/installed-files; } > $(MANIFEST)
	@echo "Installed; run: umbra"

# Removes what the list names, then the game's own folders if they are left empty.
uninstall:
	@test -f $(MANIFEST) || { echo "uninstall: nothing installed under $(DESTDIR)$(PREFIX)"; exit 1; }
	@while read -r f; do rm -f "$(DESTDIR)$$f"; done < $(MANIFEST)
	@for d in $(SHARE_DIR)/data/proofs $(SHARE_DIR)/data $(SHARE_DIR) $(GAME_DIR); do rmdir "$(DESTDIR)$$d" 2>/dev/null || true; done
	@echo "Uninstalled from $(DESTDIR)$(PREFIX)"
