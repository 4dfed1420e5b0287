#pragma once

// The note of a finished sale sent by e-mail to the consumer, when the till asks for it.

#include "sale/ServicosVenda.h"

namespace zv::sale {

class EnvioEmailNota {
public:
    explicit EnvioEmailNota(ServicosVenda &servicos) : s_(servicos) {}

    // After a sale whose NFC-e was issued (PERGUNTA_EMAIL 0): the question, the address asked when the
    // sale's consumer has none (`email`), and the note's file sent; a mail that fails is told to the
    // operator, who may send it again once.
    void PerguntaEmailNota(const std::string &numero, std::string email);

private:
    ServicosVenda &s_;
};

} // namespace zv::sale
