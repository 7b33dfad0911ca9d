# Huddle — build, play, test and benchmark. Every target installs what it needs first.
PRESET ?= release
JOBS ?= $(shell nproc)
BUILD_DIR := build/$(PRESET)

.PHONY: play test bench build setup configure test-dev clean format fuzz

play: build
	./$(BUILD_DIR)/huddle $(if $(ARGS),$(ARGS),play)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(if $(TEST),-R '$(TEST)',)

# AddressSanitizer and UBSan on every test. Leak reports are off: the software GL driver the
# window tests load leaves allocations behind in a library it unloads, which cannot be told apart.
test-dev:
	ASAN_OPTIONS=detect_leaks=0 $(MAKE) test PRESET=dev

bench: PRESET := release
bench: build
	bash bench/run.sh $(BUILD_DIR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure: setup
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake --preset $(PRESET); fi

setup:
	@bash scripts/setup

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
