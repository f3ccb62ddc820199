# The front door: `make run` builds and starts the panel, `make test` builds
# and runs every test. Both install what they need first.
BUILD ?= build
TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
APP = $(BUILD)/q5_control_panel_artefacts/$(TYPE)/Q5 Control Panel
DEMO = $(BUILD)/q5_demo_artefacts/$(TYPE)/Q5 Control Panel Demo
# The Windows build, cross-built here with MinGW-w64; its tests run under Wine.
WIN_BUILD ?= build-windows
WIN_APP = $(WIN_BUILD)/q5_control_panel_artefacts/$(TYPE)/Q5 Control Panel.exe

SAN_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitizers/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	TSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1
# The threaded tests, also run under ThreadSanitizer.
THREADED = Incoming|HotPlugTorture|ConnectionMonitor|LoginItem|Shell
FUZZ = build-asan/tools/fuzz/q5_fuzz_incoming_artefacts/$(TYPE)/q5_fuzz_incoming

.PHONY: deps configure build build-app run demo test format-check test-plain build-asan test-asan test-tsan test-usb test-desktop fuzz-smoke fuzz program install uninstall package test-package clean \
	windows-configure windows package-windows test-windows

deps:
	@tools/install-deps.sh

configure: deps
	@echo "Configuring $(BUILD)/ ($(TYPE))"
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# The program alone: the tests, benchmarks, demo and tools wait for `make build`.
build-app: configure
	@echo "Building the panel only (target q5_control_panel) in $(BUILD)/"
	@cmake --build $(BUILD) --target q5_control_panel -j$(JOBS)

# Without a display, run the panel on a private X server for a few seconds
# and keep a picture of it.
run: build-app
	@echo "Starting $(APP)"
	@if [ -n "$$DISPLAY" ]; then exec "$(APP)"; \
	else tools/with-display.sh tools/screenshot.sh $(BUILD)/screenshots/panel.png 4 "$(APP)"; fi

demo: build
	@if [ -n "$$DISPLAY" ]; then exec "$(DEMO)"; \
	else tools/with-display.sh tools/screenshot.sh $(BUILD)/screenshots/demo.png 4 "$(DEMO)"; fi

# Tests run one at a time: several of them drive the one X pointer.
# The layout of the sources first, as it takes seconds; then every test in the
# normal build, again with Address- and UndefinedBehavior-Sanitizer, a short
# fuzzing run, the USB lane, the Wayland desktop, and the threaded tests with
# ThreadSanitizer.
test: format-check test-plain test-package test-windows test-asan fuzz-smoke test-usb test-desktop test-tsan

# Every C++ file under src/, tests/ and tools/ as .clang-format lays it out,
# new files included.
format-check: deps
	@find src tests tools \( -name '*.cpp' -o -name '*.h' -o -name '*.mm' \) -print0 | sort -z | \
		xargs -0 clang-format --dry-run --Werror --ferror-limit=3 \
		|| { echo "format-check: the files above differ from .clang-format (clang-format -i FILE)" >&2; exit 1; }

test-plain: build
	@tools/with-display.sh ctest --test-dir $(BUILD) --output-on-failure -j1

build-asan: deps
	@CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=$(TYPE) -DQ5_SANITIZE=address,undefined \
		-DQ5_BUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build build-asan -j$(JOBS) --target q5_tests q5_control_panel q5_demo q5_fuzz_incoming

test-asan: build-asan
	@$(SAN_ENV) tools/with-display.sh ctest --test-dir build-asan --output-on-failure -j1

test-tsan: deps
	@CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=$(TYPE) -DQ5_SANITIZE=thread \
		-DQ5_BUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build build-tsan -j$(JOBS) --target q5_tests
	@$(SAN_ENV) tools/with-display.sh ctest --test-dir build-tsan --output-on-failure -j1 -R '$(THREADED)'

# The shipped panel against an emulated Q5 on the USB MIDI stack of Debian's
# kernel in a qemu guest, the address-sanitized panel and the Windows panel
# under Wine too.
test-usb: build build-asan windows
	@tests/usb/run.sh $(BUILD) build-asan $(WIN_BUILD)

# The panel on the desktops people run, each in a session of its own: sway
# with XWayland and waybar as its tray, GNOME Shell (X11 and Wayland) with its
# AppIndicator extension, KDE Plasma, and Xfce's panel on openbox. (openbox
# and i3 alone are among the program tests.)
DESKTOP_LANES ?= sway xfce gnome-x11 gnome-wayland plasma
test-desktop: build
	@tests/desktop/run.sh "$(APP)" $(DESKTOP_LANES)

# The incoming path under libFuzzer: a short run in the tests, a long one here.
FUZZ_SECONDS ?= 600
fuzz-smoke: test-asan
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=30

fuzz:
	@mkdir -p build-asan/fuzz-corpus
	@$(SAN_ENV) tools/with-display.sh $(FUZZ) -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -artifact_prefix=build-asan/ \
		build-asan/fuzz-corpus tools/fuzz/seeds

# The packager's path: the program alone (no tests, benchmarks or tools) in
# $(PKG_BUILD), with only its build packages and Debian's hardening flags.
PKG_BUILD ?= build-package
program: 
	@tools/install-deps.sh --program
	@echo "Configuring $(PKG_BUILD)/ (the program alone, $(TYPE), with dpkg-buildflags)"
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cppflags=$$(dpkg-buildflags --get CPPFLAGS); \
	cmake -S . -B $(PKG_BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) -DQ5_PROGRAM_ONLY=ON \
		-DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$cppflags" \
		-DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$cppflags" \
		-DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" $(CMAKE_ARGS) >/dev/null
	@cmake --build $(PKG_BUILD) -j$(JOBS)

# The program, stripped, with its desktop entry, icons, manual page, metainfo
# and copyright under $(DESTDIR)$(PREFIX); `make uninstall` takes them away.
PREFIX ?= /usr/local
install: program
	@cmake --install $(PKG_BUILD) --prefix "$(PREFIX)" --strip

uninstall:
	@[ -f $(PKG_BUILD)/install_manifest.txt ] || { echo "nothing installed from $(PKG_BUILD)/" >&2; exit 1; }
	@sed 's|^|$(DESTDIR)|' $(PKG_BUILD)/install_manifest.txt | tr '\n' '\0' | xargs -0 rm -fv
	@rmdir "$(DESTDIR)$(PREFIX)/share/doc/q5-control-panel" 2>/dev/null || true
	@rm -f $(PKG_BUILD)/install_manifest.txt

# A Debian package for /usr, left in $(PKG_BUILD).
package: program
	@cd $(PKG_BUILD) && out=$$(cpack -G DEB 2>&1) || { echo "$$out" >&2; exit 1; }; \
	echo "$$out" | sed -n 's/^CPack: - package: \(.*\) generated\.$$/\1/p'

# The package made the packager's way, checked with lintian and AppStream's
# validator, and started in a minimal Debian root (tests/package/run.sh).
test-package: package
	@tools/with-display.sh tests/package/run.sh $$(ls -t $(PKG_BUILD)/q5-control-panel_*.deb | head -1)

# Windows: the build tool for the artwork comes from this machine's build;
# libpng, libjpeg and FreeType are built for MinGW from Debian's sources,
# once, into the Windows build folder.
windows-configure: configure
	@cmake --build $(BUILD) --target q5_rendition -j$(JOBS) >/dev/null
	@tools/windows/libraries.sh $(WIN_BUILD)/windows-libraries
	@echo "Configuring $(WIN_BUILD)/ ($(TYPE), Windows)"
	@cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=$(TYPE) \
		-DQ5_WINDOWS_PREFIX="$(CURDIR)/$(WIN_BUILD)/windows-libraries" -DQ5_HOST_BUILD="$(CURDIR)/$(BUILD)" \
		-DQ5_BUILD_BENCHMARKS=OFF -DJUCE_DIR="$$(ls -d /usr/lib/*/cmake/JUCE-7.* | head -1)" >/dev/null

# `Q5 Control Panel.exe`, in $(WIN_BUILD).
windows: windows-configure
	@cmake --build $(WIN_BUILD) --target q5_control_panel -j$(JOBS)
	@echo "$(WIN_APP)"

# The installer, `Q5 Control Panel Setup <version>.exe`, in $(WIN_BUILD).
package-windows: windows-configure
	@cmake --build $(WIN_BUILD) --target q5_installer -j$(JOBS)
	@ls "$(WIN_BUILD)"/Q5\ Control\ Panel\ Setup\ *.exe

# The suite built for Windows and the program tests of the .exe, its demo and
# its installer, all under Wine.
test-windows: windows-configure
	@cmake --build $(WIN_BUILD) --target q5_tests q5_control_panel q5_demo q5_installer -j$(JOBS)
	@tools/windows/run-tests.sh $(WIN_BUILD)

clean:
	rm -rf $(BUILD) build-asan build-tsan $(WIN_BUILD)
