#pragma once

// On a fatal signal (an abort from the allocator's own checks, a segmentation fault...) the test
// program writes its call stack to stderr before it dies, so that a crash seen once in CI says
// where it happened. Does nothing under AddressSanitizer, which reports such crashes itself.
void InstallCrashTrace();
