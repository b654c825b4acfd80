# Entry points. `make run` and `make test` install what is missing first.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=
RUN_ARGS ?= --run-for 5
FUZZ_SECONDS ?= 60

.PHONY: all setup build run test test-debug test-asan test-tsan test-fuzz fuzz bench clean

all: build

setup:
	@scripts/setup.sh

$(BUILD)/debug/Makefile:
	cmake -S . -B $(BUILD)/debug -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)

build: setup $(BUILD)/debug/Makefile
	cmake --build $(BUILD)/debug -j $(JOBS)

run: setup $(BUILD)/debug/Makefile
	cmake --build $(BUILD)/debug -j $(JOBS) --target vorn
	$(BUILD)/debug/Vorn/vorn $(RUN_ARGS)

# The whole suite three times: a normal build, address+undefined sanitizers,
# and the thread sanitizer on the tests labelled "concurrency"; then each
# fuzz target briefly.
test: setup
	@scripts/test.sh all

test-debug: setup
	@scripts/test.sh debug

test-asan: setup
	@scripts/test.sh asan

test-tsan: setup
	@scripts/test.sh tsan

# Every fuzz target, 15 seconds each.
test-fuzz: setup
	@scripts/test.sh fuzz

# Every fuzz target for FUZZ_SECONDS each.
fuzz: setup
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/test.sh fuzz

bench: setup
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)/release -j $(JOBS) --target vorn_bench
	$(BUILD)/release/bench/vorn_bench

clean:
	rm -rf $(BUILD)
