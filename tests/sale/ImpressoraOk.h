/*
 * Stands in for the receipt printer without any device: its overrides ignore their arguments and
 * return "OK" at once. It keeps no state and records nothing, so a test that needs to see or fail
 * a call derives from it and replaces just that method.
 */
#pragma once

// A receipt printer that prints everything: each call answers "OK". Tests that watch a call override it.
#include "sale/ReceiptPrinter.h"

#include <string>

namespace zv::test {

struct ImpressoraOk : sale::ReceiptPrinter {
    std::string ImprimeCabecalhoCupom(const std::string &, const std::string &, const std::string &,
                                      const std::string &, const std::string &, bool) override {
        return "OK";
    }
    // The parameters are unnamed because none is read, but their types and order must match the
    // port's; override turns a mismatch into a compile error instead of a new, uncalled method.
    std::string ImprimeItemCupom(const std::string &, const std::string &, const std::string &,
                                 const std::string &, const std::string &, double, base::Currency,
                                 base::Currency, base::Currency, const std::string &,
                                 base::Currency) override {
        return "OK";
    }
    std::string ImprimeItemCancelado(const std::string &, const std::string &) override { return "OK"; }
    std::string ImprimeVendaCancelada(const std::string &) override { return "OK"; }
    std::string ImprimeSubtotalCupom(const std::string &, const std::string &, const std::string &,
                                     double) override {
        return "OK";
    }
    std::string ImprimeFormaPagamento(const std::string &, const std::string &, base::Currency) override {
        return "OK";
    }
    std::string ImprimeRodapeCupom(const std::string &, const std::string &, base::Currency,
                                   base::Currency) override {
        return "OK";
    }
    std::string ImprimeLinha(const std::string &, const std::string &) override { return "OK"; }
    std::string AbreGaveta(const std::string &) override { return "OK"; }
};

} // namespace zv::test
