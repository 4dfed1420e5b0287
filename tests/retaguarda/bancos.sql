-- The store's back office and its fuel concentrator as the till's tests find them: two MariaDB
-- databases, "retaguarda" (the back office, reached through the till's BANCO_CAMINHO_BASE) and
-- "f_auto" (the pump concentrator), and the account the till connects with. Table names are lower
-- case; the server runs with lower_case_table_names=1, as a Windows server does, so "C000041" finds
-- "c000041". Codes are zero-padded text, money numeric(15,2), quantities numeric(15,3).

DROP DATABASE IF EXISTS retaguarda;
CREATE DATABASE retaguarda CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE retaguarda;

-- Code sequences of codifica: one row per generator key.
CREATE TABLE c000000 (
    codigo VARCHAR(6) NOT NULL PRIMARY KEY,
    sequencia INT NOT NULL DEFAULT 1
);
INSERT INTO c000000 (codigo, sequencia) VALUES
    ('000032', 1), ('000042', 1), ('000044', 1), ('000048', 1), ('000049', 1);

-- Configuration: the first row counts.
CREATE TABLE c000001 (
    codigo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    contasreceber_carencia INT DEFAULT 0,
    contasreceber_juros_dinheiro INT DEFAULT 0,
    contasreceber_valorjuros NUMERIC(15,2) DEFAULT 0,
    contasreceber_taxajuros NUMERIC(15,4) DEFAULT 0,
    contasreceber_multa NUMERIC(15,4) DEFAULT 0,
    contasreceber_desconto_permitir INT DEFAULT 0,
    contasreceber_desconto_percent NUMERIC(15,4) DEFAULT 0,
    plano_recebto_crediario VARCHAR(20) DEFAULT ''
);
INSERT INTO c000001 (contasreceber_carencia) VALUES (0);

-- Customers; "000001" is the default customer.
CREATE TABLE c000007 (
    codigo VARCHAR(6) NOT NULL PRIMARY KEY,
    nome VARCHAR(150),
    endereco VARCHAR(150),
    numero VARCHAR(20),
    complemento VARCHAR(100),
    bairro VARCHAR(100),
    cidade VARCHAR(100),
    uf VARCHAR(2),
    cep VARCHAR(10),
    cpf VARCHAR(20),
    cod_municipio_ibge VARCHAR(7),
    email VARCHAR(150),
    telefone1 VARCHAR(20),
    limite NUMERIC(15,2) DEFAULT 0,
    situacao INT DEFAULT 1
);
INSERT INTO c000007 (codigo, nome, situacao) VALUES ('000001', 'CONSUMIDOR', 1);

-- Sellers and attendants.
CREATE TABLE c000008 (
    codigo VARCHAR(6) NOT NULL PRIMARY KEY,
    nome VARCHAR(150)
);

-- Products.
CREATE TABLE c000025 (
    codigo VARCHAR(6) NOT NULL PRIMARY KEY,
    produto VARCHAR(120),
    codbarra VARCHAR(20),
    unidade VARCHAR(5),
    cst VARCHAR(4),
    aliquota VARCHAR(10),
    comissao NUMERIC(15,2) DEFAULT 0,
    preco_venda NUMERIC(15,2) DEFAULT 0
);

-- Product movements (sales, service-order parts).
CREATE TABLE c000032 (
    codigo VARCHAR(10) NOT NULL PRIMARY KEY,
    codnota VARCHAR(10),
    codproduto VARCHAR(6),
    qtde NUMERIC(15,3) DEFAULT 0,
    unitario NUMERIC(15,2) DEFAULT 0,
    total NUMERIC(15,2) DEFAULT 0,
    desconto NUMERIC(15,2) DEFAULT 0,
    acrescimo NUMERIC(15,2) DEFAULT 0,
    unidade VARCHAR(5),
    movimento INT DEFAULT 0,
    codcliente VARCHAR(6),
    data DATE,
    serial VARCHAR(50),
    cst VARCHAR(4),
    aliquota VARCHAR(10),
    cancelado INT DEFAULT 0
);

-- Bank accounts.
CREATE TABLE c000041 (
    codigo VARCHAR(6) NOT NULL PRIMARY KEY,
    conta VARCHAR(30),
    banco VARCHAR(100),
    agencia VARCHAR(20),
    titular VARCHAR(150)
);

-- Bank account entries.
CREATE TABLE c000042 (
    codigo VARCHAR(6) NOT NULL PRIMARY KEY,
    data DATE,
    codcontacorrente VARCHAR(6),
    valor NUMERIC(15,2) DEFAULT 0,
    documento VARCHAR(50),
    historico VARCHAR(200),
    tipo VARCHAR(1),
    codconta VARCHAR(20)
);

-- Cash movements of the tills.
CREATE TABLE c000044 (
    codigo VARCHAR(8) NOT NULL PRIMARY KEY,
    codcaixa VARCHAR(6),
    codoperador VARCHAR(6),
    data VARCHAR(20),
    valor NUMERIC(15,2) DEFAULT 0,
    entrada NUMERIC(15,2) DEFAULT 0,
    saida NUMERIC(15,2) DEFAULT 0,
    codconta VARCHAR(20),
    movimento INT,
    situacao INT DEFAULT 1,
    historico VARCHAR(200)
);

-- Till sessions: one row per till, situacao 1 while open.
CREATE TABLE c000045 (
    codigo VARCHAR(6) NOT NULL PRIMARY KEY,
    situacao INT DEFAULT 0,
    data DATE
);

-- Receivable titles ("000123/01"); valor_atual negative is a credit of the customer.
CREATE TABLE c000049 (
    codigo VARCHAR(12) NOT NULL PRIMARY KEY,
    codcliente VARCHAR(6),
    codvenda VARCHAR(10),
    documento VARCHAR(30),
    data_emissao DATE,
    data_vencimento DATE,
    data_pagamento DATE,
    valor_original NUMERIC(15,2) DEFAULT 0,
    valor_pago NUMERIC(15,2) DEFAULT 0,
    valor_atual NUMERIC(15,2) DEFAULT 0,
    valor_juros NUMERIC(15,2) DEFAULT 0,
    valor_desconto NUMERIC(15,2) DEFAULT 0,
    situacao INT DEFAULT 1,
    filtro INT DEFAULT 0,
    nossonumero VARCHAR(30),
    tipo VARCHAR(20),
    codvendedor VARCHAR(6),
    codcaixa VARCHAR(6),
    codcedente VARCHAR(6),
    codregiao VARCHAR(6),
    numero_cupom VARCHAR(20),
    valor_venda NUMERIC(15,2) DEFAULT 0,
    cod_venda_original VARCHAR(10),
    valor_atual_anterior NUMERIC(15,2) DEFAULT 0,
    email_enviado INT DEFAULT 0,
    p3 VARCHAR(50),
    p5 VARCHAR(50),
    banco VARCHAR(50),
    agencia VARCHAR(20),
    conta VARCHAR(30),
    KEY c000049_cliente (codcliente, data_vencimento)
);

-- Receipts of titles; the key is the server's own.
CREATE TABLE c000050 (
    codigo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    codconta VARCHAR(12),
    data DATE,
    valor_parcela NUMERIC(15,2) DEFAULT 0,
    valor_juros NUMERIC(15,2) DEFAULT 0,
    valor_desconto NUMERIC(15,2) DEFAULT 0,
    valor_pago NUMERIC(15,2) DEFAULT 0,
    dinheiro NUMERIC(15,2) DEFAULT 0,
    chequeav NUMERIC(15,2) DEFAULT 0,
    chequeap NUMERIC(15,2) DEFAULT 0,
    cartao NUMERIC(15,2) DEFAULT 0,
    boleto NUMERIC(15,2) DEFAULT 0,
    troco NUMERIC(15,2) DEFAULT 0,
    credito NUMERIC(15,2) DEFAULT 0,
    codcliente VARCHAR(6),
    caixa_banco INT DEFAULT 1
);

-- Service orders; open ones have a situacao beginning "ABERTA".
CREATE TABLE c000051 (
    codigo VARCHAR(6) NOT NULL PRIMARY KEY,
    data DATE,
    codcliente VARCHAR(6),
    codatendente VARCHAR(6),
    situacao VARCHAR(20),
    total NUMERIC(15,2) DEFAULT 0,
    subtotal NUMERIC(15,2) DEFAULT 0,
    desconto NUMERIC(15,2) DEFAULT 0,
    dav VARCHAR(255), -- the earlier DAV numbers, a list that grows with each reprint
    dav_atual VARCHAR(20),
    dav_impresso INT DEFAULT 0,
    marca VARCHAR(50),
    modelo VARCHAR(50),
    serial VARCHAR(50),
    servico_subtotal NUMERIC(15,2) DEFAULT 0,
    servico_desconto NUMERIC(15,2) DEFAULT 0,
    servico_total NUMERIC(15,2) DEFAULT 0,
    produto_subtotal NUMERIC(15,2) DEFAULT 0,
    produto_desconto NUMERIC(15,2) DEFAULT 0,
    produto_total NUMERIC(15,2) DEFAULT 0
);

-- Services of a service order.
CREATE TABLE c000053 (
    codigo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    codos VARCHAR(6),
    codservico VARCHAR(6),
    servico VARCHAR(150),
    valor NUMERIC(15,2) DEFAULT 0,
    tecnico VARCHAR(100),
    codcliente VARCHAR(6)
);

-- Pre-sales and quotes: tipo 9 quote, 10 quote sold, others pre-sales; situacao 1 open, 2 sold,
-- 3 cancelled.
CREATE TABLE c000074 (
    codigo VARCHAR(6) NOT NULL PRIMARY KEY,
    data DATE,
    codcliente VARCHAR(6),
    codvendedor VARCHAR(6),
    codcaixa VARCHAR(6),
    total NUMERIC(15,2) DEFAULT 0,
    subtotal NUMERIC(15,2) DEFAULT 0,
    meio_crediario NUMERIC(15,2) DEFAULT 0,
    desconto NUMERIC(15,2) DEFAULT 0,
    acrescimo NUMERIC(15,2) DEFAULT 0,
    retirado INT DEFAULT 0,
    obs VARCHAR(200),
    cupom_fiscal VARCHAR(20),
    tipo INT DEFAULT 1,
    situacao INT DEFAULT 1,
    dav VARCHAR(20),
    dav_anterior VARCHAR(20)
);

-- Items of pre-sales and quotes (numeronota / codnota: the header's code).
CREATE TABLE c000075 (
    codigo VARCHAR(10) NOT NULL PRIMARY KEY,
    codnota VARCHAR(6),
    numeronota VARCHAR(6),
    codproduto VARCHAR(6),
    qtde NUMERIC(15,3) DEFAULT 0,
    unitario NUMERIC(15,2) DEFAULT 0,
    total NUMERIC(15,2) DEFAULT 0,
    desconto NUMERIC(15,2) DEFAULT 0,
    acrescimo NUMERIC(15,2) DEFAULT 0,
    unidade VARCHAR(5),
    codcliente VARCHAR(6),
    codvendedor VARCHAR(6),
    movimento INT DEFAULT 0,
    data DATE
);

-- Stock; no codigo column, the closing's stock query joins it to c000025 unqualified.
CREATE TABLE c000100 (
    codproduto VARCHAR(6) NOT NULL PRIMARY KEY,
    estoque_atual NUMERIC(15,3) DEFAULT 0,
    estoqueminimo NUMERIC(15,3) DEFAULT 0
);

-- Open tables and comandas.
CREATE TABLE r000001 (
    codigo INT NOT NULL PRIMARY KEY,
    data DATE,
    hora TIME,
    ecf VARCHAR(3),
    cer VARCHAR(4),
    coo VARCHAR(6)
);

-- Orders of the tables.
CREATE TABLE r000002 (
    codigo INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    cod_mesa INT,
    cod_produto VARCHAR(6),
    produto VARCHAR(120),
    qtde NUMERIC(15,3) DEFAULT 0,
    unitario NUMERIC(15,2) DEFAULT 0,
    total NUMERIC(15,2) DEFAULT 0,
    cancelado INT DEFAULT 0,
    impresso INT DEFAULT 0,
    nao_aguarda INT DEFAULT 0,
    forma_pagamento VARCHAR(30)
);

-- Tables freed by a sale.
CREATE TABLE r000003 (
    mesa INT
);

-- The pump concentrator. The statements join the two tables unqualified (canal = hexa): the
-- nozzle, its fuel and channel live in bicos only, the delivery's columns in abastecimentos only.
DROP DATABASE IF EXISTS f_auto;
CREATE DATABASE f_auto CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE f_auto;

CREATE TABLE bicos (
    bico INT NOT NULL PRIMARY KEY,
    hexa VARCHAR(10) NOT NULL,
    combustivel VARCHAR(80),
    bomba INT,
    tanque INT
);

-- ex: 0 pending, 1 sold or calibrated; registro is the delivery's number.
CREATE TABLE abastecimentos (
    id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    registro INT NOT NULL,
    canal VARCHAR(10) NOT NULL,
    data DATE,
    hora TIME,
    total_lt NUMERIC(15,3) DEFAULT 0,
    total_r NUMERIC(15,2) DEFAULT 0,
    ppu NUMERIC(15,3) DEFAULT 0,
    encerrante NUMERIC(15,3) DEFAULT 0,
    ex INT DEFAULT 0,
    UNIQUE KEY abastecimentos_registro (registro)
);

-- The till's account, with the password the till uses by default.
CREATE USER IF NOT EXISTS 'zorvana_web'@'%' IDENTIFIED BY 'Gral@50317264';
GRANT ALL ON retaguarda.* TO 'zorvana_web'@'%';
GRANT ALL ON f_auto.* TO 'zorvana_web'@'%';
FLUSH PRIVILEGES;
