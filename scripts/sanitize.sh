#!/usr/bin/env bash
# The unit tests, every fuzz corpus and a chosen set of window tests once
# more, in a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-sanitize/): a use after free, an overflow or undefined behaviour
# fails the run, whatever the test itself checked. Run after scripts/test.sh,
# which installs what this needs.
set -euo pipefail
cd "$(dirname "$0")/.."
# Unoptimised, with line tables only: the sanitizers' checks and reports
# stay exact, and the build takes a fraction of an optimised one's time,
# which keeps CI within its time. NDEBUG as in the product: the code under
# test is the code that ships (simdjson's development checks assert more
# than it promises in a release build).
cmake -S . -B build-sanitize -G Ninja -DZORVA_SANITIZE=address,undefined -DZORVA_BUILD_TESTS=ON \
  -DZORVA_PRODUCTION=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1 -DNDEBUG" >/dev/null
fuzz_replays=$(sed -n 's/^set(ZORVA_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/targets.cmake | tr ' ' '\n' | sed 's/^/replay_/')
# shellcheck disable=SC2086  # one target a word
cmake --build build-sanitize --target unit_tests window_tests $fuzz_replays

# GTK and fontconfig keep caches for the life of the process: leaks are not
# what this run looks for. Any report ends the process with a failure.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The unit tests and the fuzz corpora (the page API checks build nothing of ours).
ctest --test-dir build-sanitize --output-on-failure -j2 -LE window -E '^PageApi\.'

# Window tests through the paths a page's life takes: calls and answers,
# handles and watches that end with their document, dialogs, menus, files,
# images, downloads and a page whose process ends.
source scripts/virtual_display.sh
chosen='WindowTest\.(AnswersArriveWithTheirJsonTypes|ACommandThatThrowsIsAnsweredAndTheAppGoesOn'
chosen+='|PageBrowsesEditsAndSeesErrorTexts|WatchesEndWithTheirDocument|AskConfirmAndTheQueueOfDialogsAskedAtOnce'
chosen+='|ADialogOfADocumentThatEndedClosesWithIt|AContextMenuChosenWithKeysReportsTheItemAndAMenuBarTakesItsAccelerator'
chosen+='|ImagesAreHandlesOfThePageMadeFromPixelsBytesOrAChosenFile|TheWindowStaysLiveWhileFilesAreWorkedOnAndAnswersKeepTheirOrder'
chosen+='|APageWhoseProcessEndsComesBackAndTheUserDecidesTheSecondTime|DownloadDialogsWaitTheirTurnAndNeedTheUsersClick)$'
ctest --test-dir build-sanitize --output-on-failure -L window -R "$chosen"
