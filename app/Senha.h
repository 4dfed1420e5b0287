#pragma once

#include <string>
#include <string_view>

namespace zv::app {

// Users' passwords are kept as salted PBKDF2-SHA256 hashes, never in clear:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". A check verifies against the stored hash.
std::string GerarHashSenha(std::string_view senha);
bool SenhaConfere(std::string_view armazenada, std::string_view digitada);
// True when the stored text is one of our hashes (older databases hold passwords in clear).
bool SenhaEmHash(std::string_view armazenada);

// MD5 of the text as 32 lower-case hex digits (the form a peer program expects for a password).
std::string Md5Hex(std::string_view texto);

} // namespace zv::app
