# Front door: `make` builds, `make run` sets up and plays, `make test` sets up and runs the suite.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES = libsdl1.2-compat-dev libgl-dev cmake g++ pkg-config libgtest-dev xvfb xauth xdotool
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)

FUZZ_PACKAGES = clang libclang-rt-14-dev
FUZZ_SECONDS ?= 60

# The browser build: Debian's emscripten, whose emcc wants Debian's acorn and its own python.
WEB_BUILD ?= build-web
WEB_PORT ?= 8014
WEB_PACKAGES = emscripten node-acorn python3
WEB_TEST_PACKAGES = chromium
WEB_ENV = NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3

.PHONY: all build run test deps install-missing fuzz clean web serve-web test-web

all: build

build:
	@cmake -S . -B $(BUILD) >/dev/null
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

# Each libFuzzer harness for FUZZ_SECONDS, built with clang in its own folder.
fuzz: deps
	@$(MAKE) --no-print-directory install-missing LIST="$(FUZZ_PACKAGES)"
	@CXX=clang++ cmake -S . -B build-fuzz -DGAME_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	tests/fuzz/run $(FUZZ_SECONDS)

web:
	@$(MAKE) --no-print-directory install-missing LIST="$(WEB_PACKAGES)"
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

serve-web: web
	python3 web/serve.py $(WEB_BUILD) $(WEB_PORT)

test-web: web
	@$(MAKE) --no-print-directory install-missing LIST="$(WEB_TEST_PACKAGES)"
	python3 web/test_web.py $(WEB_BUILD)

clean:
	rm -rf $(BUILD) $(WEB_BUILD)
