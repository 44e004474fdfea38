# Front door: `make` builds, `make run` sets up and plays, `make test` sets up and runs the suite.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES = libsdl1.2-compat-dev libgl-dev cmake g++ pkg-config libgtest-dev xvfb xauth xdotool
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)

FUZZ_PACKAGES = clang libclang-rt-14-dev
FUZZ_SECONDS ?= 60

.PHONY: all build run test deps install-missing fuzz clean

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

clean:
	rm -rf $(BUILD)
