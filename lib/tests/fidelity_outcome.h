// What an encryption of a valid file may end in: the output deciphers back
// to the input, or the input is refused before any file is written, or the
// run fails and leaves the source as it was. Never a success whose output
// differs from its input.
#ifndef TESSOR_FIDELITY_OUTCOME_H
#define TESSOR_FIDELITY_OUTCOME_H

#include <string>

namespace tessor::testing {

enum class Outcome { kRoundTrip, kRefused, kFailed };

struct RunOutcome {
  Outcome outcome = Outcome::kFailed;
  int code = 0;
  std::string text;  // the processor's last text, UTF-8
};

const char* OutcomeName(Outcome outcome);

// Encrypts a copy of the fixture, named name, in a fresh directory work
// (with an output directory inside) and asks for the source to be deleted.
// Adds a test failure when the outcome breaks its rules: a success must
// have deleted the source (the read-back agreed) and must round-trip; a
// refusal or a failure must leave the source untouched and no final file, a
// refusal no file at all.
RunOutcome EncryptCopy(const std::string& fixture, const std::string& work,
                       const std::string& name);

}  // namespace tessor::testing

#endif
