# The two commands a newcomer needs: `make run` and `make test`.
# `make test SAN=1` runs the suite under AddressSanitizer and UndefinedBehaviorSanitizer.

BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
ifeq ($(SAN),1)
BUILD_DIR ?= build-san
CMAKE_FLAGS += -DVEXA_SANITIZE=ON
else
BUILD_DIR ?= build
endif
# Warnings are errors unless WERROR=0 is given.
WERROR ?= 1
ifeq ($(WERROR),1)
CMAKE_FLAGS += -DVEXA_WERROR=ON
else
CMAKE_FLAGS += -DVEXA_WERROR=OFF
endif

.PHONY: deps configure build test run install bench bench-peers fuzz clean

deps:
	@tools/install-deps.sh

CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

configure: deps
	@$(CONFIGURE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# `make run` opens Tovi on the example forms (build/examples, made from examples/); with ARGS
# it runs the command-line tool instead:
#   make run ARGS="eval --set A1=2 '=A1*21'"
# Only the programs it runs are built, and quietly: the build's output is shown only when it
# fails, so that what `make run` prints is the program's own output.
ifeq ($(strip $(ARGS)),)
RUN_TARGETS = tovi examples
RUN_COMMAND = $(abspath $(BUILD_DIR))/src/shell/tovi $(abspath $(BUILD_DIR))/examples
else
RUN_TARGETS = vexa
RUN_COMMAND = $(BUILD_DIR)/src/cli/vexa $(ARGS)
endif
run:
	@tools/install-deps.sh >&2
	@log=$$(mktemp) && { { $(CONFIGURE) && cmake --build $(BUILD_DIR) -j $(JOBS) --target $(RUN_TARGETS); } \
		>"$$log" 2>&1 || { cat "$$log" >&2; rm -f "$$log"; exit 1; }; } && rm -f "$$log"
	@$(RUN_COMMAND)

# Installs tovi, vexa, tovi_setup and tovi-appmgr with the installer's files under PREFIX:
#   make install PREFIX=/opt/tovi
PREFIX ?= $(HOME)/.local
install: build
	@cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

bench: build
	@for b in $(BUILD_DIR)/bench/*_bench; do $$b; done

# The vexa tool beside the peer programs on the shared benchmark workbooks (ssconvert is
# optional: apt-get install gnumeric).
bench-peers: build
	@bench/peers.py $(BUILD_DIR)/src/cli/vexa

# libFuzzer targets, built with clang under AddressSanitizer in build-fuzz/.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVEXA_FUZZ=ON -DVEXA_TESTS=OFF -DVEXA_BENCH=OFF -DVEXA_SHELL=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf build build-san build-fuzz
