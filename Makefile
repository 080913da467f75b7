# Front door: make (build), make test, make sanitize, make demo, make bench, make install.
BUILD ?= build
SAN_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
APT := DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get

.PHONY: all build deps test sanitize bench demo install fuzz clean

# The build's own progress only: no line for each folder the nested makes enter.
MAKEFLAGS += --no-print-directory

all: build

# Installs what the build needs when it is missing (Debian packages).
deps:
	@missing=""; \
	command -v cmake >/dev/null 2>&1 || missing="$$missing cmake"; \
	command -v g++ >/dev/null 2>&1 || missing="$$missing g++"; \
	command -v make >/dev/null 2>&1 || missing="$$missing make"; \
	[ -f /usr/include/gtest/gtest.h ] || missing="$$missing libgtest-dev"; \
	[ -f /usr/include/gmock/gmock.h ] || missing="$$missing libgmock-dev"; \
	[ -f /usr/include/benchmark/benchmark.h ] || missing="$$missing libbenchmark-dev"; \
	command -v tmux >/dev/null 2>&1 || missing="$$missing tmux"; \
	command -v xxd >/dev/null 2>&1 || missing="$$missing xxd"; \
	[ -x /usr/bin/time ] || missing="$$missing time"; \
	command -v chromium >/dev/null 2>&1 || missing="$$missing chromium"; \
	[ -f /usr/include/png.h ] || missing="$$missing libpng-dev"; \
	[ -f /usr/include/libdeflate.h ] || missing="$$missing libdeflate-dev"; \
	[ -f /usr/include/zlib.h ] || missing="$$missing zlib1g-dev"; \
	[ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ] || missing="$$missing fonts-dejavu-core"; \
	[ -f /usr/include/freetype2/ft2build.h ] || missing="$$missing libfreetype-dev"; \
	[ -f /usr/include/gif_lib.h ] || missing="$$missing libgif-dev"; \
	[ -f /usr/include/archive.h ] || missing="$$missing libarchive-dev"; \
	command -v ansilove >/dev/null 2>&1 || missing="$$missing ansilove"; \
	[ -f /usr/share/fonts/pc/Px_IBM_VGA8.ttf ] || missing="$$missing fonts-pc"; \
	[ -f /usr/share/fonts/pc/Px_IBM_BIOS.ttf ] || missing="$$missing fonts-pc-extra"; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(APT) update -y && $(APT) install -y $$missing; \
	fi

# Configures quietly: what cmake said is shown only when it fails.
$(BUILD)/CMakeCache.txt: | deps
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >$(BUILD)/configure.log 2>&1 || \
	  { cat $(BUILD)/configure.log; rm -f $(BUILD)/CMakeCache.txt; exit 1; }

# The programs alone, quietly (the build's progress is shown only when it fails):
# $(call programs,BUILD FOLDER,TARGETS).
define programs
	@echo "building $(2) in $(1)"
	@cmake --build $(1) -j $(JOBS) --target $(2) >$(1)/programs.log 2>&1 || \
	  { cat $(1)/programs.log; exit 1; }
endef

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DULV_SANITIZE=ON -DULV_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS) --timeout 600

# BENCH_BASE: the build directory of another version, timed against this one in the same run.
BENCH_BASE ?=
bench: build
	./bench/run.sh $(BUILD) $(BENCH_BASE)

# Only what the demonstration runs: the two programs (make test builds the rest).
demo: deps $(BUILD)/CMakeCache.txt
	$(call programs,$(BUILD),vrk seqfilter)
	./demo/run.sh $(BUILD)

# Only the programs and their man pages, stripped: built in $(BUILD) when it is configured,
# else in a build of their own without tests or benchmarks, which needs cmake, g++,
# libdeflate, zlib, giflib, libarchive, and the PC fonts with FreeType to draw them into the
# programs (the installed programs need the C library, and seqrender libarchive for ZIP
# packs): PREFIX (default /usr/local) and DESTDIR as usual.
INSTALL_BUILD ?= build-install
INSTALL_DIR = $(if $(wildcard $(BUILD)/CMakeCache.txt),$(BUILD),$(INSTALL_BUILD))
DESTDIR ?=
install:
	@command -v cmake >/dev/null 2>&1 && command -v g++ >/dev/null 2>&1 && \
	  [ -f /usr/include/libdeflate.h ] && [ -f /usr/include/zlib.h ] && [ -f /usr/include/freetype2/ft2build.h ] && [ -f /usr/include/gif_lib.h ] && [ -f /usr/include/archive.h ] && \
	  [ -f /usr/share/fonts/pc/Px_IBM_VGA8.ttf ] && [ -f /usr/share/fonts/pc/Px_IBM_BIOS.ttf ] || \
	  { $(APT) update -y && $(APT) install -y cmake g++ make libdeflate-dev zlib1g-dev libfreetype-dev libgif-dev libarchive-dev fonts-pc fonts-pc-extra; }
	@[ -f $(INSTALL_DIR)/CMakeCache.txt ] || \
	  cmake -S . -B $(INSTALL_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULV_TESTS=OFF -DULV_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	$(call programs,$(INSTALL_DIR),vrk seqfilter seqrender)
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_DIR) --prefix $(PREFIX) --strip >/dev/null

# libFuzzer targets, built with clang; FUZZ_SECONDS per target.
FUZZ_SECONDS ?= 60
fuzz: deps
	@command -v clang++ >/dev/null 2>&1 || $(APT) install -y clang libclang-rt-dev
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULV_FUZZ=ON -DULV_TESTS=OFF -DULV_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(INSTALL_BUILD)
