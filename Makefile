# Front door: `make` builds, `make run` sets up and plays, `make test` sets up and runs the suite.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES = libsdl1.2-compat-dev libgl-dev cmake g++ pkg-config libgtest-dev xvfb xauth xdotool
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all build run test deps clean

all: build

build:
	@cmake -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

deps:
	@missing=""; for p in $(PACKAGES); do \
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

clean:
	rm -rf $(BUILD)
