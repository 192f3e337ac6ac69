# The project's two commands:
#   make run    builds menuhost and the plug-ins and runs the bundled tour over a scratch copy of
#               sample-game/
#   make test   installs what is missing (as root), then builds and tests every configuration of
#               the build matrix; fails when any configuration fails
#   make fuzz   runs each libFuzzer target for FUZZ_TIME seconds and adds inputs that reach new
#               code to its corpus (fuzz/corpus/<target>/), which the tests replay
SHELL := /bin/bash
.DEFAULT_GOAL := help

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PLUGINS := portico sortie
TESTED_PRESETS := native sanitizers linux-i686 windows-x64
DEB_PACKAGES := cmake make g++ g++-multilib mingw-w64 wine64 qemu-user googletest libgtest-dev libgmock-dev

.PHONY: help deps test run fuzz build-native $(addprefix test-,$(TESTED_PRESETS)) build-windows-i686 format

help:
	@echo "make run    build menuhost and run the tour on a scratch copy of sample-game/"
	@echo "make test   build and test every configuration (native, sanitizers, linux-i686,"
	@echo "            windows-x64 under Wine; windows-i686 build and export check)"
	@echo "make test-<preset>, make build-windows-i686: one configuration"
	@echo "make fuzz   run each fuzz target for FUZZ_TIME seconds (default 120) and keep inputs"
	@echo "            that reach new code in fuzz/corpus/ (clang; not part of make test)"

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "== installing missing packages: $$missing"; \
	    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing || exit 1; \
	  else \
	    echo "error: missing Debian packages: $$missing" >&2; \
	    echo "install them with: sudo apt-get install -y $$missing" >&2; exit 1; \
	  fi; \
	fi

test: deps
	@failed=""; \
	for p in $(TESTED_PRESETS); do \
	  echo "== $$p: configure, build, test"; \
	  if $(MAKE) --no-print-directory test-$$p; then echo "== $$p: passed"; else echo "== $$p: FAILED"; failed="$$failed $$p"; fi; \
	done; \
	echo "== windows-i686: build and export check"; \
	if $(MAKE) --no-print-directory build-windows-i686; then echo "== windows-i686: passed"; else echo "== windows-i686: FAILED"; failed="$$failed windows-i686"; fi; \
	if [ -n "$$failed" ]; then echo "== failed configurations:$$failed"; exit 1; fi; \
	echo "== all configurations passed"

$(addprefix test-,$(TESTED_PRESETS)): test-%:
	cmake --preset $* > build-$*.log 2>&1 || { cat build-$*.log; rm -f build-$*.log; exit 1; }
	@rm -f build-$*.log
	cmake --build --preset $* -j $(JOBS)
	ctest --preset $* -j $(JOBS)

build-windows-i686:
	cmake --preset windows-i686 > build-windows-i686.log 2>&1 || { cat build-windows-i686.log; rm -f build-windows-i686.log; exit 1; }
	@rm -f build-windows-i686.log
	cmake --build --preset windows-i686 -j $(JOBS)
	cmake/check-exports.sh build/windows-i686 $(PLUGINS)

build-native:
	@cmake --preset native > /dev/null
	@cmake --build --preset native -j $(JOBS) --target menuhost portico sortie

run: build-native
	@host/tour.sh build/native

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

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
