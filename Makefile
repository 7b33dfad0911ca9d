# Huddle — build, play, test and benchmark. Every target installs what it needs first.
SHELL := /bin/bash
PRESET ?= release
JOBS ?= $(shell nproc)
BUILD_DIR := build/$(PRESET)

.PHONY: play test bench build setup configure test-dev clean format lint fuzz

play: build
	./$(BUILD_DIR)/huddle $(if $(ARGS),$(ARGS),play)

test: build
	cd $(BUILD_DIR) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS) $(if $(TEST),-R '$(TEST)',) \
		$(if $(TEST_EXCLUDE),-E '$(TEST_EXCLUDE)',)

# AddressSanitizer and UBSan on every test, with leak reports on. scripts/lsan.supp lists the
# system libraries' one-time allocations that do not count. The software GL driver is preloaded
# when present: the GL loader unloads it when the last context goes, and its blocks would then be
# reported with no name to suppress them by (preloading needs ASan's link-order check off).
# handle_segv=0: the autoplayer's tests crash a worker on purpose and read its signal.
# The balance test (every level played many times over by both bots) runs in the release build
# only: it checks the catalogue's difficulty, and under the sanitizers it takes minutes to run
# the same code the other autoplay tests already run there.
GL_DRIVER := $(firstword $(wildcard /usr/lib/*/dri/swrast_dri.so))
SANITIZER_ENV := LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	ASAN_OPTIONS=detect_leaks=1:handle_segv=0:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1 \
	$(if $(GL_DRIVER),LD_PRELOAD=$(GL_DRIVER))
test-dev:
	$(MAKE) test PRESET=dev TEST_ENV="$(SANITIZER_ENV)" TEST_EXCLUDE='^LevelBalance\.'

bench: PRESET := release
bench: build
	bash bench/run.sh $(BUILD_DIR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure: setup
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake --preset $(PRESET); fi

setup:
	@bash scripts/setup

# clang-tidy's fault-finding checks (.clang-tidy) over every source of engine/, game/ and app/,
# against the release build's compile commands. Takes a few minutes; CI does not run it.
lint: configure
	@bash scripts/setup lint
	run-clang-tidy -p $(BUILD_DIR) -j $(JOBS) -quiet -extra-arg=-Wno-unknown-warning-option '$(CURDIR)/(engine|game|app)/.*\.cpp$$' 2>&1 \
		| sed 's/\x1b\[[0-9;]*m//g' > $(BUILD_DIR)/lint.log; \
	status=$${PIPESTATUS[0]}; grep -E '(warning|error):' $(BUILD_DIR)/lint.log | sort -u; \
	if [ $$status -ne 0 ]; then echo "lint: clang-tidy found faults (full output in $(BUILD_DIR)/lint.log)"; exit 1; fi; \
	echo "lint: clean"

format:
	find engine game app tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build

# Every fuzz target for FUZZ_TIME seconds each (clang, libFuzzer, ASan and UBSan; preset fuzz).
# Corpora are seeded from the bundled assets; a crash fails the run and leaves its input in
# build/fuzz/fuzz/crashes/. `make fuzz FUZZ_TIME=10` is the short run CI makes.
FUZZ_TIME ?= 75
fuzz: setup
	@if [ ! -f build/fuzz/build.ninja ]; then cmake --preset fuzz; fi
	cmake --build build/fuzz -j $(JOBS) --target huddle_fuzzers
	bash fuzz/run.sh build/fuzz $(FUZZ_TIME)
