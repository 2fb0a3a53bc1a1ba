/*
 * Judges captured Error messages by their count first and then by plain, case-sensitive substring
 * search, and puts the messages themselves into the failure text.
 */
#include "LoaderTestHelpers.h"

testing::AssertionResult OneErrorContaining(const LogCapture& log,
                                            const std::vector<std::string>& fragments) {
    const std::vector<std::string> errors = log.At(Error);
    if (errors.size() != 1) {
        testing::AssertionResult result = testing::AssertionFailure();
        result << errors.size() << " errors logged, not 1:";
        for (const std::string& error : errors) result << "\n  " << error;
        return result;
    }
    // Exactly one error is left here, so errors[0] exists; the first fragment it lacks ends the
    // search.
    for (const std::string& fragment : fragments) {
        if (errors[0].find(fragment) == std::string::npos)
            return testing::AssertionFailure()
                   << "the error\n  " << errors[0] << "\nlacks\n  " << fragment;
    }
    return testing::AssertionSuccess();
}
