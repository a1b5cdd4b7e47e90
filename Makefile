# Front door. `make test` and `make demo` are the whole set-up on a fresh Debian 12 machine.
#   make deps    install what the build and tests need (idempotent, quick when all is there)
#   make         build: native tools and tests, the win32 deliverables, the Windows test build
#   make test    build, then run the native tests and the Windows tests under Wine
#   make demo    build, then show the product at work and print where its pictures are
#   make try     build, then start osdtest.exe in a Wine world of its own; prints where the card's
#                last subtitle is drawn
#   make fuzz    run the libFuzzer targets under ASan/UBSan (FUZZ_SECONDS each, default 60)
#   make bench   run the benchmarks (bench_osd, bench_swf, bench_player, then bench_shockwave,
#                bench_frames, measure_quality, bench_flashhost and bench_engine under Wine)
#   make movies  rewrite the two subtitle movies from tools/movie (the build checks they are current)
#   make background  rewrite the setup wizard's background picture from tools/setupart (checked likewise)
#   make icon    rewrite the product icon of the three programs from tools/setupart (checked likewise)
#   make conformance         run the Flash behaviour corpus (CORPUS=DIR, default ../shared/corpus)
#                            through swfplay; figures per group and a report of every failure
#   make conformance-update  the same, and add the newly passing tests to tests/conformance/passing.txt
#   make clean   remove build/ trees and dist/ (keeps build/cache, the fetched dependencies)
SHELL := /bin/bash
WINARCH = $(shell tools/winrun.sh arch 2>/dev/null || echo win32)
CORPUS ?= ../shared/corpus
export CORPUS
PASSING = tests/conformance/passing.txt

.PHONY: all deps native win32 win64 fuzz test demo try bench movies background icon conformance conformance-update clean

all: deps
	@$(MAKE) --no-print-directory native win32 $(if $(filter win64,$(WINARCH)),win64)

deps:
	@echo "== deps: packages, locale, cross-built libraries"
	@bash tools/deps.sh

native win32 win64:
	@echo "== configure and build: $@"
	@cmake --preset $@ >/dev/null
	@cmake --build --preset $@

test: all
	@bash tools/test-all.sh $(WINARCH)

demo: all
	@bash tools/demo.sh

try: all
	@bash tools/try.sh

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@bash tools/fuzz.sh

bench: all
	@build/native/tests/bench/bench_osd
	@build/native/tests/bench/bench_swf
	@build/native/tests/bench/bench_player
	@tools/winrun.sh build/$(WINARCH)/tests/win/bench_shockwave.exe
	@tools/winrun.sh build/$(WINARCH)/tests/ocx/bench_frames.exe
	@tools/winrun.sh build/$(WINARCH)/tests/osd/measure_quality.exe
	@tools/winrun.sh regsvr32 /s "$$(echo "Z:$(CURDIR)/dist/$(WINARCH)/Flash85.ocx" | tr / '\\')"
	@tools/winrun.sh build/$(WINARCH)/tests/ocx/bench_flashhost.exe
	@tools/winrun.sh build/$(WINARCH)/tests/osd/bench_engine.exe dist/$(WINARCH)/Flash85.ocx \
		build/$(WINARCH)/card/VirtualCard.dll
	@tools/winrun.sh stop

movies: deps
	@cmake --preset native >/dev/null
	@cmake --build --preset native --target makemovies
	@build/native/tools/makemovies --write osd/resources/ovixosd.swf setup/resources/ovixosd-test.swf

background: deps
	@cmake --preset native >/dev/null
	@cmake --build --preset native --target makebackground
	@build/native/tools/makebackground --write setup/resources/background.jpg

icon: deps
	@cmake --preset native >/dev/null
	@cmake --build --preset native --target makeicon
	@build/native/tools/makeicon --write setup/resources/tarnel.ico

conformance conformance-update: deps
	@$(MAKE) --no-print-directory native
	@[ -d "$(CORPUS)/trace" ] || [ -d "$(CORPUS)/picture" ] || \
		{ echo "conformance: no corpus at $(CORPUS) (CORPUS=DIR names one)" >&2; exit 1; }
	@dist/tools/swfconform "$(CORPUS)" $(if $(filter conformance-update,$@),--update $(PASSING))

clean:
	rm -rf build/native build/win32 build/win64 build/wine build/wine-* build/demo dist
