#pragma once

// A back-office suite run on both engines the till opens (MariaDB and an embedded Firebird file laid out
// with the program's own back-office schema): `class X : public NosDoisMotores<Base>`, TEST_P, and
// ZV_NOS_DOIS_MOTORES(X).

#include "BancosRetaguarda.h"

#include "orders/RetaguardaDemonstracao.h"

#include <gtest/gtest.h>

#include <string>

namespace zv::test {

template <typename Base> class NosDoisMotores : public Base, public ::testing::WithParamInterface<Motor> {
protected:
    Motor motor() const override { return this->GetParam(); }
    BancosRetaguarda::Esquema esquemaFirebird() const override {
        return orders::RetaguardaDemonstracao::CriarTabelas;
    }
};

inline std::string NomeDoMotor(const ::testing::TestParamInfo<Motor> &i) {
    return NomeMotor(i.param);
}

} // namespace zv::test

#define ZV_NOS_DOIS_MOTORES(Suite)                                                                           \
    INSTANTIATE_TEST_SUITE_P(Motores, Suite,                                                                 \
                             ::testing::Values(::zv::test::Motor::MariaDb, ::zv::test::Motor::Firebird),     \
                             ::zv::test::NomeDoMotor)
