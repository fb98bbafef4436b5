// Masking of secrets in the gathered copies, for "Mask Secrets" "1".
//
// After gathering and before packing, every file below the package folders of the working
// folder (never a source, never the problem report) is read, and what looks like a secret is
// replaced by "********": the value of a key whose name, letters and digits only and in any
// case, contains password, passwd, pwd, secret, token or apikey, in the forms key=value,
// key: value, "key": value (JSON) and "key"="value" (.reg exports); the body of a PEM private
// key block, whose BEGIN and END lines stay; and the password of user:password@ in a URL. Text
// is UTF-8 or any single-byte text, or UTF-16LE with its byte-order mark (as .reg exports are);
// any other file holding a zero byte is binary and left as it is. A file is rewritten only when
// something in it was masked. Only counts are kept: nothing records what a secret was.
#pragma once

#include <cstddef>
#include <string>

inline constexpr char SecretMask[] = "********";

// The file's bytes with their secrets masked; items receives how many were masked (0 leaves
// the bytes as they were, and so does a binary file).
std::string maskSecrets(const std::string& bytes, std::size_t& items);

// Whether a key of that name holds a secret.
bool namesSecret(const std::string& key);
