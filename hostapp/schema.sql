-- The base tables of a new local database, as they stand before the library's
-- own upgrade and repair: the repair creates PZB_NEW and SYJKBXMXB_WJR, rebuilds
-- ZDGXHL_MXB and adds KJYWRXXB.SFSSGS, KJYWRXXB.REGISTETIME and SCJY_WSJK.YBLSH,
-- so none of those may stand here already.
-- Date-times are text "yyyy-mm-dd hh:nn:ss".

-- Parameters; the row CSLX 'VERSION' holds the database version in CSZ.
CREATE TABLE CSB (
  CSLX   VARCHAR(50)  NOT NULL,
  ZXTDM  VARCHAR(20),
  CSZ    VARCHAR(500),
  CSMS   VARCHAR(200)
);

-- Rule files: several versions of one agent and type may stand side by side.
CREATE TABLE PZB (
  KJYWRID  INTEGER      NOT NULL,
  LXID     VARCHAR(10)  NOT NULL,
  LXSM     VARCHAR(200),
  SYLX     INTEGER,
  GXSJ     DATETIME,
  MD5BM    VARCHAR(32),
  XMLWJ    BLOB
);
CREATE INDEX PZB_KJYWRID_LXID ON PZB (KJYWRID, LXID);

-- Companies: one row per agent code.
CREATE TABLE KJYWRXXB (
  KJYWRID       INTEGER,
  KJYWRBM       VARCHAR(50)  NOT NULL PRIMARY KEY,
  SBMS          INTEGER      DEFAULT 0,
  YXBZ          INTEGER      DEFAULT 1,
  KJYWRMC       VARCHAR(200),
  DZBSZH        VARCHAR(50),
  NSRSBH        VARCHAR(50),
  ZGSWJG        VARCHAR(11),
  ZGSWJGMC      VARCHAR(200),
  DJXH          VARCHAR(20),
  XJHZBZ        VARCHAR(1),
  DZ            VARCHAR(200),
  DH            VARCHAR(50),
  YZBM          VARCHAR(10),
  DZXX          VARCHAR(100),
  CWFZR         VARCHAR(50),
  FRDB          VARCHAR(50),
  HY            VARCHAR(10),
  HYMC          VARCHAR(200),
  DJZCLX        VARCHAR(10),
  JJLXMC        VARCHAR(200),
  GSGBZE        CURRENCY,
  BSRXM         VARCHAR(50),
  SFTDHY        VARCHAR(1),
  XSJGDM        VARCHAR(11),
  DWLSGX_DM     VARCHAR(10),
  ZGSWSKFJ_DM   VARCHAR(11),
  SSGLY_DM      VARCHAR(20),
  NJBABZ        INTEGER      DEFAULT 0,
  NJLQBABZ      INTEGER      DEFAULT 0,
  GXBZ          INTEGER      DEFAULT 0,
  DLB_LXR       VARCHAR(50),
  DLB_QQ        VARCHAR(20),
  DLB_DLFWDQSJ  VARCHAR(20),
  SFZDGS        INTEGER      DEFAULT 0,
  DJXHGHBZ      INTEGER      DEFAULT 0,
  FBMSBBABZ     INTEGER      DEFAULT 0,
  KJYWRBM_OLD   VARCHAR(50),
  SWGLM         VARCHAR(50),
  SFTFDW        INTEGER      DEFAULT 0,
  ZGSWSKFJ_MC   VARCHAR(200),
  KZZTDJLX_DM   VARCHAR(10),
  KZZTDJLX_MC   VARCHAR(200),
  DJRQ          VARCHAR(20),
  JDXZDM        VARCHAR(20),
  YHM           VARCHAR(50),
  ZCLY          VARCHAR(10),
  GXSJ          VARCHAR(20)
);

-- Registrations (branch, department): one row per local id.
CREATE TABLE KJYWRXXBMFB (
  KJYWRID    INTEGER      NOT NULL PRIMARY KEY,
  KJYWRBM    VARCHAR(50)  NOT NULL,
  SBMS       INTEGER      DEFAULT 0,
  YXBZ       INTEGER      DEFAULT 1,
  FBMSBSFQY  INTEGER      DEFAULT 0,
  BMBH       VARCHAR(50),
  BMMC       VARCHAR(200),
  BZ         VARCHAR(256)
);
CREATE INDEX KJYWRXXBMFB_KJYWRBM ON KJYWRXXBMFB (KJYWRBM);

-- Declarations: one row per agent, income month, report and declaration count.
CREATE TABLE SBZB (
  KJYWRID  INTEGER     NOT NULL,
  SDYF     VARCHAR(6)  NOT NULL,
  BBLB     VARCHAR(6)  NOT NULL,
  SBCS     INTEGER     NOT NULL DEFAULT 1,
  SBBZ     INTEGER     DEFAULT 0,
  SBFKBZ   INTEGER     DEFAULT 0,
  KKFKBZ   INTEGER     DEFAULT 0,
  SBSJ     DATETIME,
  FKSJ     DATETIME,
  PRIMARY KEY (KJYWRID, SDYF, BBLB, SBCS)
);

-- Declared persons per tax item of a declaration.
CREATE TABLE SBCB (
  KJYWRID  INTEGER      NOT NULL,
  SDYF     VARCHAR(6)   NOT NULL,
  BBLB     VARCHAR(6)   NOT NULL,
  SDXM     VARCHAR(10)  NOT NULL,
  RS       INTEGER      DEFAULT 0,
  GXBZ     INTEGER      DEFAULT 0,
  PRIMARY KEY (KJYWRID, SDYF, BBLB, SDXM)
);

-- The one local operator: no key, at most one row.
CREATE TABLE CZYXXB (
  XM      VARCHAR(50),
  SJ      VARCHAR(20),
  GDDH    VARCHAR(30),
  GW      VARCHAR(2),
  LXDZ    VARCHAR(200),
  MM      VARCHAR(100),
  SFQY    INTEGER  DEFAULT 0,
  SFJZMM  INTEGER  DEFAULT 0,
  GXBZ    INTEGER  DEFAULT 0,
  GXSJ    DATETIME,
  WYSBH   VARCHAR(50),
  QQ      VARCHAR(20),
  GWZZ    VARCHAR(200)
);

-- Taxpayer records per agent and income month.
CREATE TABLE nsrjcxxbdb (
  kjywrid  INTEGER      NOT NULL,
  sdyf     VARCHAR(6)   NOT NULL,
  nsrid    VARCHAR(32)  NOT NULL,
  PRIMARY KEY (kjywrid, sdyf, nsrid)
);

-- Itemised income of taxpayers (the repair marks listed companies from it).
CREATE TABLE FGZXJB (
  KJYWRID  INTEGER      NOT NULL,
  SDYF     VARCHAR(6)   NOT NULL,
  NSRID    VARCHAR(32)  NOT NULL,
  SDXM     VARCHAR(10)  NOT NULL,
  SRE      CURRENCY     DEFAULT 0,
  PRIMARY KEY (KJYWRID, SDYF, NSRID, SDXM)
);

-- Tax payments made online.
CREATE TABLE SCJY_WSJK (
  KJYWRID  INTEGER      NOT NULL,
  SDYF     VARCHAR(6)   NOT NULL,
  BBLB     VARCHAR(6)   NOT NULL,
  JKJE     CURRENCY     DEFAULT 0,
  JKSJ     DATETIME,
  JKZT     INTEGER      DEFAULT 0
);

-- Group-company summaries, in the form before the repair rebuilds them.
CREATE TABLE ZDGXHL_MXB (
  KJYWRID     INTEGER       NOT NULL,
  HZBH        VARCHAR(32),
  SSGSNSRSBH  VARCHAR(20)   NOT NULL,
  SSGSMC      VARCHAR(200),
  SFHGT       INTEGER       NOT NULL,
  SFMXSB      INTEGER       NOT NULL,
  QSRQ        DATETIME,
  ZZRQ        DATETIME,
  SDYF        VARCHAR(8)    NOT NULL,
  SRE         CURRENCY      NOT NULL,
  MSSD        CURRENCY      NOT NULL,
  ZYKCJZE     CURRENCY      NOT NULL,
  KCJJCXMHJ   CURRENCY      NOT NULL,
  YNSSDE      CURRENCY      NOT NULL,
  SL          CURRENCY      NOT NULL,
  YNSE        CURRENCY      NOT NULL,
  JMSE        CURRENCY      NOT NULL,
  YINGKJSE    CURRENCY      NOT NULL,
  YSBSE       CURRENCY      NOT NULL,
  SJYNSE      CURRENCY      NOT NULL,
  ZGSWJGDM    VARCHAR(11),
  ZGSWJGMC    VARCHAR(80),
  HSSRTJLX    VARCHAR(5)
);
