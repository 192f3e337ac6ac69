# The project's two commands:
#   make run    builds menuhost and the plug-ins (CMake and a compiler are all it needs) and runs the
#               bundled tour over a scratch copy of sample-game/
#   make test   installs what is missing (as root), then builds and tests every configuration of
#               the build matrix; fails when any configuration fails
#   make fuzz   runs each libFuzzer target for FUZZ_TIME seconds and adds inputs that reach new
#               code to its corpus (fuzz/corpus/<target>/), which the tests replay
SHELL := /bin/bash
.DEFAULT_GOAL := help

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PLUGINS := portico sortie
# Every configuration of the matrix, in the order make test runs them.
PRESETS := native sanitizers linux-i686 windows-x64 windows-i686
DEB_PACKAGES := cmake make g++ g++-multilib mingw-w64 wine64 qemu-user googletest libgtest-dev \
                libgmock-dev libbenchmark-dev libedit-dev python3-jsonschema libboost-dev python3 \
                chromium chromium-driver python3-selenium fonts-liberation2
# 32-bit Wine runs the i686 Windows build; it needs Debian's i386 architecture.
WINE32_STEPS := dpkg --add-architecture i386; apt-get update; apt-get install -y --no-install-recommends wine32:i386

.PHONY: help deps test run fuzz build-run $(addprefix test-,$(PRESETS)) build-windows-i686 dist \
        dist-check format soak-windows

help:
	@echo "make run    build menuhost and run the tour on a scratch copy of sample-game/"
	@echo "make test   build and test every configuration: native, sanitizers, linux-i686 (directly,"
	@echo "            or under qemu-i386), windows-x64 (64-bit Wine), windows-i686 (32-bit Wine,"
	@echo "            plus the DLLs' export and import check), then the packages (make dist-check)"
	@echo "make deps   install the Debian packages the matrix needs (as root)"
	@echo "make test-<configuration>: one of $(PRESETS)"
	@echo "make build-windows-i686: build the i686 DLLs and check their exports and imports only"
	@echo "make dist   build the Windows and Linux packages and the plug-in SDK into dist/"
	@echo "make dist-check: make dist in two clones, compare the archives, run each package's tour,"
	@echo "            build the SDK's example from the SDK alone and validate it (Linux, 32-bit DLL)"
	@echo "make fuzz   run each fuzz target for FUZZ_TIME seconds (default 120) and keep inputs"
	@echo "            that reach new code in fuzz/corpus/ (clang; not part of make test)"
	@echo "make bench  build the benchmarks optimised and print each piece of work beside its floor"
	@echo "make soak-windows: the windows-x64 and windows-i686 tests SOAK_RUNS times each (default 10),"
	@echo "            each run from a new Wine prefix, with a parallel build beside them"
	@echo "make pictures  draw the sample game's screens into docs/screens/ (headless chromium)"

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "== installing missing packages:" $$missing; \
	    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing || exit 1; \
	  else \
	    echo "error: missing Debian packages:" $$missing >&2; \
	    echo "install them with: sudo apt-get install -y" $$missing >&2; exit 1; \
	  fi; \
	fi
	@if ! cmake/runs-32bit.sh; then \
	  echo "== this machine runs no 32-bit programs: windows-i686 will be built and checked only"; \
	elif ! dpkg-query -W -f='$${Status}\n' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "== installing 32-bit Wine for the windows-i686 tests: $(WINE32_STEPS)"; \
	    dpkg --add-architecture i386 && apt-get update -q && \
	      DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends wine32:i386 || exit 1; \
	  else \
	    echo "error: 32-bit Wine (wine32:i386) is missing; as root run:" >&2; \
	    echo "  sudo dpkg --add-architecture i386" >&2; \
	    echo "  sudo apt-get update" >&2; \
	    echo "  sudo apt-get install -y --no-install-recommends wine32:i386" >&2; exit 1; \
	  fi; \
	fi

# Each configuration's result, what it ran on and its time, then one summary.
test: deps
	@summary=$$(mktemp); failed=""; \
	if cmake/runs-32bit.sh; then runs32=1; else runs32=""; fi; \
	for p in $(PRESETS); do \
	  case $$p in \
	    native) on="directly";; \
	    sanitizers) on="directly, with ASan and UBSan";; \
	    linux-i686) if [ -n "$$runs32" ]; then on="directly, 32-bit"; else on="under qemu-i386"; fi;; \
	    windows-x64) on="under 64-bit Wine";; \
	    windows-i686) if [ -n "$$runs32" ]; then on="under 32-bit Wine"; else on="not run"; fi;; \
	  esac; \
	  target=test-$$p; \
	  if [ $$p = windows-i686 ] && [ -z "$$runs32" ]; then target=build-windows-i686; fi; \
	  echo "== $$p: configure, build, test ($$on)"; \
	  start=$$(date +%s); \
	  if $(MAKE) --no-print-directory $$target; then result=passed; else result=FAILED; failed="$$failed $$p"; fi; \
	  secs=$$(( $$(date +%s) - start )); \
	  echo "== $$p: $$result in $${secs} s"; \
	  printf '  %-13s %-7s %5d s  tests %s\n' $$p $$result $$secs "$$on" >> $$summary; \
	done; \
	echo "== packages: reproducible, their tours run clean, the SDK's example built and validated"; \
	start=$$(date +%s); \
	if $(MAKE) --no-print-directory dist-check; then result=passed; else result=FAILED; failed="$$failed packages"; fi; \
	secs=$$(( $$(date +%s) - start )); \
	echo "== packages: $$result in $${secs} s"; \
	printf '  %-13s %-7s %5d s  %s\n' packages $$result $$secs "two make dist runs compared, each package's tour run, the SDK's example built and validated" >> $$summary; \
	echo "== summary"; cat $$summary; rm -f $$summary; \
	if [ -z "$$runs32" ]; then echo "windows-i686: built and export-checked only; this machine runs no 32-bit programs"; fi; \
	if [ -n "$$failed" ]; then echo "== failed configurations:$$failed"; exit 1; fi; \
	echo "== all configurations passed"

# One configuration: configure (its log shown only on failure), build, then run its tests.
# windows-i686 also checks the shipped DLLs' exports and imports before testing them.
$(addprefix test-,$(PRESETS)): test-%:
	cmake --preset $* > build-$*.log 2>&1 || { cat build-$*.log; rm -f build-$*.log; exit 1; }
	@rm -f build-$*.log
	cmake --build --preset $* -j $(JOBS)
	@if [ $* = windows-i686 ]; then cmake/check-exports.sh build/windows-i686/shipped $(PLUGINS); fi
	ctest --preset $* -j $(JOBS)

# Where 32-bit programs cannot run: the i686 DLLs built and checked, without their tests.
build-windows-i686:
	cmake --preset windows-i686 -DMENU_BUILD_TESTS=OFF > build-windows-i686.log 2>&1 || { cat build-windows-i686.log; rm -f build-windows-i686.log; exit 1; }
	@rm -f build-windows-i686.log
	cmake --build --preset windows-i686 -j $(JOBS) --target menu_shipped
	cmake/check-exports.sh build/windows-i686/shipped $(PLUGINS)

# make run needs CMake and a compiler only: its own tree (the run preset) builds menuhost and the
# plug-ins without the tests and benchmarks, so neither GoogleTest nor Google Benchmark is needed.
build-run:
	@cmake --preset run > build-run.log 2>&1 || { cat build-run.log; rm -f build-run.log; \
	  echo "make run: configuring the run preset (build/run) failed; see above" >&2; exit 1; }
	@rm -f build-run.log
	@cmake --build --preset run -j $(JOBS) --target menuhost portico sortie

run: build-run
	@host/tour.sh build/run

# The Windows suites SOAK_RUNS times each, every run from a new Wine prefix, with the sanitizers
# configuration rebuilt from scratch beside them to keep the machine busy (not part of make test).
SOAK_RUNS ?= 10
soak-windows:
	cmake/soak-wine.sh --runs $(SOAK_RUNS) --busy windows-x64 windows-i686

# The README's pictures of the sample game's screens (committed in docs/screens/).
.PHONY: pictures
pictures: build-run
	@host/pictures.sh build/run docs/screens

dist: deps
	@cmake/dist.sh dist

dist-check:
	@cmake/check-dist.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# make bench: the optimised `bench` preset, then every benchmark beside its floor at the sizes of
# bench/README.md, menuhost's peak memory on the largest folder, and a session kept open for
# 10,000 visits of each screen. Fails when a ratio or the memory misses its target (all of them
# still run and print).
.PHONY: bench
bench:
	cmake --preset bench > build-bench.log 2>&1 || { cat build-bench.log; rm -f build-bench.log; exit 1; }
	@rm -f build-bench.log
	cmake --build --preset bench -j $(JOBS)
	@status=0; \
	build/bench/bench/fill_bench --aircraft=1000,5000,20000 || status=1; \
	build/bench/bench/load_page_bench --missions=1000,10000 || status=1; \
	build/bench/bench/roster_bench --pilots=1000,5000 || status=1; \
	build/bench/bench/open_bench --aircraft=1000,5000,20000 || status=1; \
	build/bench/bench/picture_bench --aircraft=1000,5000,20000 || status=1; \
	build/bench/bench/peak_memory --aircraft=20000 --missions=10000 --pilots=5000 || status=1; \
	build/bench/bench/soak_bench --visits=10000 || status=1; \
	if [ $$status -ne 0 ]; then echo "== bench: some targets were missed (see the tables)"; fi; \
	exit $$status

# Fuzzing: one libFuzzer program a corpus folder. New inputs are gathered in a scratch folder, then
# merged into the corpus only where they reach code the corpus did not; a crash leaves its input
# in build/fuzz/ and fails the run once every target has had its turn.
FUZZ_TIME ?= 120
FUZZ_TARGETS := $(notdir $(wildcard fuzz/corpus/*))

fuzz:
	cmake --preset fuzz > build-fuzz.log 2>&1 || { cat build-fuzz.log; rm -f build-fuzz.log; exit 1; }
	@rm -f build-fuzz.log
	cmake --build --preset fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@failed=""; \
	for t in $(FUZZ_TARGETS); do \
	  echo "== fuzz $$t for $(FUZZ_TIME) s"; \
	  found=$$(mktemp -d); \
	  if ! build/fuzz/fuzz/fuzz_$$t -max_total_time=$(FUZZ_TIME) -dict=fuzz/$$t.dict \
	       -artifact_prefix=build/fuzz/$$t- -print_final_stats=1 $$found fuzz/corpus/$$t \
	       > build/fuzz/$$t.log 2>&1; then \
	    tail -n 40 build/fuzz/$$t.log; echo "== fuzz $$t: FAILED (log: build/fuzz/$$t.log)"; \
	    failed="$$failed $$t"; \
	  else \
	    before=$$(ls fuzz/corpus/$$t | wc -l); \
	    build/fuzz/fuzz/fuzz_$$t -merge=1 fuzz/corpus/$$t $$found > build/fuzz/$$t-merge.log 2>&1 \
	      || { echo "== fuzz $$t: merge failed (log: build/fuzz/$$t-merge.log)"; failed="$$failed $$t"; }; \
	    echo "== fuzz $$t: $$(grep -o 'stat::number_of_executed_units: *[0-9]*' build/fuzz/$$t.log | grep -o '[0-9]*$$') runs, $$(( $$(ls fuzz/corpus/$$t | wc -l) - before )) new corpus file(s)"; \
	  fi; \
	  rm -rf $$found; \
	done; \
	if [ -n "$$failed" ]; then echo "== fuzz failed:$$failed"; exit 1; fi; \
	echo "== fuzz: every target ran clean"
