#pragma once
// MD5 (RFC 1321) of a byte string, as 32 lower-case hexadecimal digits.
#include <string>
namespace artwork
{
std::string md5Hex (const std::string& bytes);
}
