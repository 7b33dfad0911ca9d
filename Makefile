# Huddle — build, play, test and benchmark. Every target installs what it needs first.
SHELL := /bin/bash
PRESET ?= release
JOBS ?= $(shell nproc)
BUILD_DIR := build/$(PRESET)

.PHONY: play test bench build setup configure test-dev clean format lint fuzz web web-serve web-test web-bench web-audit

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
# The benchmarks are built in the release build only.
test-dev:
	$(MAKE) test PRESET=dev TARGETS="huddle huddle_all_tests" TEST_ENV="$(SANITIZER_ENV)" \
		TEST_EXCLUDE='^LevelBalance\.'

bench: PRESET := release
bench: build
	bash bench/run.sh $(BUILD_DIR)

# TARGETS= builds only those targets (every one by default).
build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS),)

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

# Every fuzz target for FUZZ_TIME seconds each, JOBS of them at a time (clang, libFuzzer, ASan
# and UBSan; preset fuzz). Corpora are seeded from the bundled assets; a crash fails the run and
# leaves its input in build/fuzz/fuzz/crashes/. `make fuzz FUZZ_TIME=10` is the short run CI makes.
FUZZ_TIME ?= 75
fuzz: setup
	@if [ ! -f build/fuzz/build.ninja ]; then cmake --preset fuzz; fi
	cmake --build build/fuzz -j $(JOBS) --target huddle_fuzzers
	FUZZ_JOBS=$(JOBS) bash fuzz/run.sh build/fuzz $(FUZZ_TIME)

# The browser build in build/web/ (emscripten; the libraries come from `scripts/setup web`):
# index.html, huddle.js, huddle.wasm, huddle.data, the service worker, manifest and icon, and
# huddle-node.js (the same game for node). `make web-serve` serves it on 127.0.0.1:8080
# (HOST=0.0.0.0 to open it from a phone on the same network, PORT= for another port).
# Debian's emscripten finds its JavaScript tools (acorn) through NODE_PATH.
# WEB_EXCEPTIONS=js builds the older exception scheme to measure against (web/Libraries.cmake);
# a build folder configured with the other one is configured again.
WEB_ENV = NODE_PATH=/usr/share/nodejs HUDDLE_WEB_PREFIX=$$(bash scripts/setup-web-libs --print-prefix)
WEB_EXCEPTIONS ?= wasm
web:
	@bash scripts/setup web
	@if [ ! -f build/web-cmake/build.ninja ] || \
	    ! grep -qx 'HUDDLE_WEB_EXCEPTIONS:STRING=$(WEB_EXCEPTIONS)' build/web-cmake/CMakeCache.txt; then \
	  $(WEB_ENV) cmake --preset web -DHUDDLE_WEB_EXCEPTIONS=$(WEB_EXCEPTIONS) >/dev/null; fi
	$(WEB_ENV) cmake --build build/web-cmake -j $(JOBS)

HOST ?= 127.0.0.1
PORT ?= 8080
web-serve: web
	python3 scripts/web-serve.py --host $(HOST) --port $(PORT) build/web

# Headless Chromium plays the page through the DevTools protocol (scripts/web-test.py):
# screenshots and logs in build/web-test/.
# The studio's Balance step compares its reports with the desktop binary's (build/release/huddle,
# built first). Then (scripts/web-trace-compare.py) every scenario of the scenario tests gives the same trace
# under node (build/web/huddle-node.js) as with the desktop binary, byte for byte.
web-test: web
	$(MAKE) build PRESET=release JOBS=$(JOBS)
	/usr/bin/python3 scripts/web-test.py build/web build/web-test
	/usr/bin/python3 scripts/web-trace-compare.py build/release build/web build/web-test/traces --jobs $(JOBS)

# The page's frame rate under software GL and the gzip size of what a phone downloads, and
# web_step_ratio (the bot's catalogue run under node against the desktop binary), merged into
# the bench report (build/release/bench/report.json) when one exists.
web-bench: web
	/usr/bin/python3 scripts/web-test.py build/web build/web-test --bench build/web-test/bench.json
	/usr/bin/python3 scripts/web-bench-merge.py build/web-test/bench.json build/release/bench/report.json
	$(MAKE) build PRESET=release JOBS=$(JOBS) && /usr/bin/python3 scripts/web-step-bench.py build/release build/web build/web-test/web_step.json --report build/release/bench/report.json

# Lighthouse 12.2.3 and axe-core (pinned, from npm into the web cache on the first run) against
# the served build at a phone's size; their scores beside the bench report
# (build/release/bench/web-audit.json). Not part of CI: it needs npm on its first run.
web-audit: web
	/usr/bin/python3 scripts/web-audit.py build/web build/release/bench/web-audit.json
