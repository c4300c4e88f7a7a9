// The certificate reader: certificates and requests made by OpenSSL read exactly as OpenSSL's
// own reader shows them (subject fields, validity dates, PEM armour), and hostile DER refused.
#include "platform/der_certificate.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const int kFieldNids[] = {NID_countryName,      NID_stateOrProvinceName,  NID_localityName, NID_organizationName,
                          NID_organizationalUnitName, NID_commonName, NID_pkcs9_emailAddress};
const std::optional<std::string> CertificateSubject::*const kFields[] = {
    &CertificateSubject::country, &CertificateSubject::province,    &CertificateSubject::locality,
    &CertificateSubject::organization, &CertificateSubject::unit, &CertificateSubject::common_name,
    &CertificateSubject::email};

// What the device's pages get of a file: was it read, the seven subject texts (up to a NUL, at
// most 255 bytes, as the certificate library hands them over) and the dates text.
struct View {
    bool read = false;
    std::vector<std::string> fields;
    std::string dates;
    bool operator==(const View &other) const {
        return read == other.read && fields == other.fields && dates == other.dates;
    }
};

std::ostream &operator<<(std::ostream &out, const View &view) {
    out << (view.read ? "read" : "refused");
    for (const std::string &field : view.fields) out << " [" << field << "]";
    return out << " dates [" << view.dates << "]";
}

std::string date_text(const struct tm &moment) {
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &moment);
    return text;
}

// OpenSSL's reading, as the CGI did it before it had its own reader.
View openssl_view(const std::string &pem, bool request) {
    View view;
    BIO *bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509 *certificate = request ? nullptr : PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    X509_REQ *signing_request = request ? PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    X509_NAME *name = certificate ? X509_get_subject_name(certificate)
                                  : signing_request ? X509_REQ_get_subject_name(signing_request) : nullptr;
    if (!name) return view;
    view.read = true;
    for (int nid : kFieldNids) {
        char text[256];
        view.fields.push_back(X509_NAME_get_text_by_NID(name, nid, text, sizeof text) >= 0 ? text : "");
    }
    struct tm from, to;
    memset(&from, 0, sizeof from);
    memset(&to, 0, sizeof to);
    if (certificate && ASN1_TIME_to_tm(X509_get0_notBefore(certificate), &from) == 1 &&
        ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &to) == 1)
        view.dates = date_text(from) + " - " + date_text(to);
    X509_free(certificate);
    X509_REQ_free(signing_request);
    return view;
}

View our_view(const std::string &pem, bool request) {
    View view;
    CertificateFacts facts;
    view.read = request ? read_pem_request(pem.data(), pem.size(), &facts)
                        : read_pem_certificate(pem.data(), pem.size(), &facts);
    if (!view.read) return view;
    for (auto field : kFields) view.fields.push_back(std::string((facts.subject.*field).value_or("").c_str()).substr(0, 255));
    struct tm from, to;
    if (!request && der_time_to_tm(facts.not_before, &from) && der_time_to_tm(facts.not_after, &to))
        view.dates = date_text(from) + " - " + date_text(to);
    return view;
}

// ---- Certificates and requests made by OpenSSL ----------------------------------------------

struct Entry {
    const char *key;
    std::string value;
    int type = MBSTRING_UTF8;  // or a string tag, which stores the bytes as they are
    int set = 0;               // -1 joins the previous entry's set (a multi-valued name)
};

struct Validity {
    int tag;  // V_ASN1_UTCTIME or V_ASN1_GENERALIZEDTIME; 0 for now and a year on
    const char *from, *to;
};

EVP_PKEY *test_key() {
    static EVP_PKEY *key = EVP_EC_gen("P-256");
    return key;
}

void fill_name(X509_NAME *name, const std::vector<Entry> &entries) {
    for (const Entry &e : entries)
        ASSERT_EQ(X509_NAME_add_entry_by_txt(name, e.key, e.type, reinterpret_cast<const unsigned char *>(e.value.data()),
                                             static_cast<int>(e.value.size()), -1, e.set),
                  1)
            << e.key;
}

void set_time(ASN1_TIME *time, int tag, const char *text) {
    ASN1_STRING_set(time, text, static_cast<int>(strlen(text)));
    time->type = tag;
}

std::string make_certificate(const std::vector<Entry> &subject, Validity validity = {0, nullptr, nullptr},
                             bool with_extensions = true) {
    X509 *certificate = X509_new();
    if (with_extensions) X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 4711);
    if (validity.tag) {
        set_time(X509_getm_notBefore(certificate), validity.tag, validity.from);
        set_time(X509_getm_notAfter(certificate), validity.tag, validity.to);
    } else {
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 365L * 86400);
    }
    fill_name(X509_get_subject_name(certificate), subject);
    X509_NAME *issuer = X509_NAME_new();
    fill_name(issuer, {{"CN", "Test CA"}, {"O", "Issuer Ltd"}});
    X509_set_issuer_name(certificate, issuer);
    X509_NAME_free(issuer);
    X509_set_pubkey(certificate, test_key());
    if (with_extensions) {
        for (auto [nid, value] : {std::pair<int, const char *>{NID_basic_constraints, "critical,CA:TRUE"},
                                  {NID_key_usage, "digitalSignature,keyCertSign"}}) {
            X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, nullptr, nid, value);
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
    }
    X509_sign(certificate, test_key(), EVP_sha256());
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char *data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    X509_free(certificate);
    return pem;
}

std::string make_request(const std::vector<Entry> &subject) {
    X509_REQ *request = X509_REQ_new();
    fill_name(X509_REQ_get_subject_name(request), subject);
    X509_REQ_set_pubkey(request, test_key());
    X509_REQ_sign(request, test_key(), EVP_sha256());
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509_REQ(bio, request);
    char *data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    X509_REQ_free(request);
    return pem;
}

const std::vector<Entry> kFullSubject = {{"C", "DE"}, {"ST", "Berlin"}, {"L", "Mitte"}, {"O", "Acme"},
                                         {"OU", "Video"}, {"CN", "nvr.example.com"}, {"emailAddress", "ops@example.com"}};

TEST(CertificateReader, SubjectsReadAsOpenSslReadsThem) {
    struct Case {
        int line;
        const char *what;
        std::vector<Entry> subject;
    } cases[] = {
        {__LINE__, "every field", kFullSubject},
        {__LINE__, "common name only", {{"CN", "NVR"}}},
        {__LINE__, "no subject at all", {}},
        {__LINE__, "fields of 64 characters", {{"CN", std::string(64, 'c')}, {"O", std::string(64, 'o')}}},
        {__LINE__, "fields longer than the library hands over",
         {{"CN", std::string(300, 'n'), V_ASN1_UTF8STRING}, {"emailAddress", std::string(256, 'e'), V_ASN1_IA5STRING}}},
        {__LINE__, "UTF-8", {{"C", "CH"}, {"L", "Zürich"}, {"CN", "Überwachung 監視カメラ"}, {"O", "Ünïcødé GmbH"}}},
        {__LINE__, "the first of two common names", {{"CN", "first"}, {"O", "x"}, {"CN", "second"}}},
        {__LINE__, "a multi-valued name", {{"O", "Acme"}, {"OU", "Video", MBSTRING_UTF8, -1}, {"CN", "nvr", MBSTRING_UTF8, -1}}},
        {__LINE__, "string types",
         {{"C", "DE", V_ASN1_PRINTABLESTRING}, {"O", "T61", V_ASN1_T61STRING}, {"emailAddress", "a@b.c", V_ASN1_IA5STRING}}},
        {__LINE__, "a BMPString, handed over as raw bytes", {{"CN", std::string("\0N\0V\0R", 6), V_ASN1_BMPSTRING}}},
        {__LINE__, "a NUL inside a value", {{"CN", std::string("ab\0cd", 5), V_ASN1_UTF8STRING}}},
        {__LINE__, "empty values", {{"C", "", V_ASN1_PRINTABLESTRING}, {"CN", "", V_ASN1_UTF8STRING}, {"CN", "later"}}},
    };
    for (const Case &c : cases) {
        std::string certificate = make_certificate(c.subject);
        std::string request = make_request(c.subject);
        View expected = openssl_view(certificate, false);
        ASSERT_TRUE(expected.read) << "line " << c.line;
        EXPECT_EQ(our_view(certificate, false), expected) << "line " << c.line << ": " << c.what;
        EXPECT_EQ(our_view(request, true), openssl_view(request, true)) << "line " << c.line << ": " << c.what;
    }
    // Version 1, without extensions.
    std::string v1 = make_certificate(kFullSubject, {0, nullptr, nullptr}, false);
    EXPECT_EQ(our_view(v1, false), openssl_view(v1, false));
    EXPECT_EQ(our_view(v1, false).fields[5], "nvr.example.com");
}

TEST(CertificateReader, ValidityDatesReadAsOpenSslReadsThem) {
    struct Case {
        int line;
        Validity validity;
    } cases[] = {
        {__LINE__, {V_ASN1_UTCTIME, "240102030405Z", "250102030405Z"}},
        {__LINE__, {V_ASN1_UTCTIME, "500101000000Z", "491231235959Z"}},  // 1950 and 2049
        {__LINE__, {V_ASN1_GENERALIZEDTIME, "20500101000000Z", "20991231235959Z"}},
        {__LINE__, {V_ASN1_GENERALIZEDTIME, "99991231235959Z", "00000229000000Z"}},
        {__LINE__, {V_ASN1_UTCTIME, "2401020304Z", "240102030405+0130"}},
        {__LINE__, {V_ASN1_GENERALIZEDTIME, "20240102030405.123Z", "20000101003000+0100"}},
        {__LINE__, {V_ASN1_UTCTIME, "240230030405Z", "250102030405Z"}},  // 30 February: the dates are left out
        {__LINE__, {V_ASN1_UTCTIME, "garbage", ""}},
    };
    for (const Case &c : cases) {
        std::string certificate = make_certificate(kFullSubject, c.validity);
        View expected = openssl_view(certificate, false);
        EXPECT_EQ(our_view(certificate, false), expected) << "line " << c.line;
    }
    // Made as the device makes them: from now.
    std::string current = make_certificate(kFullSubject);
    EXPECT_EQ(our_view(current, false), openssl_view(current, false));
    EXPECT_EQ(our_view(current, false).dates.size(), 41u);
}

TEST(CertificateReader, TimesConvertAsOpenSslConvertsThem) {
    const char *utc[] = {"240102030405Z", "2401020304Z", "240102030405+0130", "240102030405-1259", "240102030405+1300",
                         "000101000000+0100", "491231235959-0100", "240102030405", "240102030405.5Z", "24010203040Z",
                         "240102250405Z", "240102036005Z", "240102030460Z", "000229000000Z", "010229000000Z",
                         "240102030405z", "240102030405Z ", "-40102030405Z", "240102030405+0160", "2401020304+0100"};
    const char *generalized[] = {"20240102030405Z", "202401020304Z", "20240102030405.123Z", "20240102030405.Z",
                                 "20240102030405.123+0100", "00000101000000+0100", "99991231235959-0100",
                                 "21000229000000Z", "20000229000000Z", "2024010203Z", "202401020304.5Z",
                                 "20240102030405,5Z", "19500101000000Z", "20240102030405+1200", ""};
    for (int tag : {V_ASN1_UTCTIME, V_ASN1_GENERALIZEDTIME}) {
        for (const char *text : tag == V_ASN1_UTCTIME ? std::vector<const char *>(std::begin(utc), std::end(utc))
                                                      : std::vector<const char *>(std::begin(generalized), std::end(generalized))) {
            ASN1_TIME *time = ASN1_STRING_type_new(tag);
            ASN1_STRING_set(time, text, static_cast<int>(strlen(text)));
            struct tm expected, ours;
            memset(&expected, 0, sizeof expected);
            bool openssl_ok = ASN1_TIME_to_tm(time, &expected) == 1;
            ASN1_STRING_free(time);
            DerTime der;
            der.tag = static_cast<uint8_t>(tag);
            der.text = text;
            bool our_ok = der_time_to_tm(der, &ours);
            EXPECT_EQ(our_ok, openssl_ok) << text;
            if (our_ok && openssl_ok) {
                EXPECT_EQ(date_text(ours), date_text(expected)) << text;
            }
        }
    }
}

// A PEM text with its lines changed by edit (each line without its line break).
std::string edit_lines(const std::string &pem, const std::function<std::string(const std::string &)> &edit) {
    std::string out;
    size_t start = 0;
    while (start < pem.size()) {
        size_t end = pem.find('\n', start);
        if (end == std::string::npos) end = pem.size();
        out += edit(pem.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string replace(std::string text, const std::string &from, const std::string &to) {
    size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(CertificateReader, PemArmourReadAsOpenSslReadsIt) {
    const std::string pem = make_certificate(kFullSubject);
    const std::string other = make_certificate({{"CN", "second"}});
    const std::string request = make_request(kFullSubject);
    const std::string body_line = pem.substr(pem.find('\n') + 1, 64);
    struct Case {
        int line;
        const char *what;
        std::string text;
        bool request = false;
    } cases[] = {
        {__LINE__, "as written", pem},
        {__LINE__, "CRLF line breaks", edit_lines(pem, [](const std::string &l) { return l + "\r\n"; })},
        {__LINE__, "blanks after each line", edit_lines(pem, [](const std::string &l) { return l + " \t\n"; })},
        {__LINE__, "text around it", "Bag Attributes\n    friendlyName: nvr\nsubject=/CN=nvr\n" + pem + "trailing words\n"},
        {__LINE__, "a key block first", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n" + pem},
        {__LINE__, "two certificates: the first", pem + other},
        {__LINE__, "no final line break", pem.substr(0, pem.size() - 1)},
        {__LINE__, "the body on one line",
         edit_lines(pem, [](const std::string &l) { return l.compare(0, 5, "-----") == 0 ? "\n" + l + "\n" : l; })},
        {__LINE__, "the old label", replace(replace(pem, "BEGIN CERTIFICATE", "BEGIN X509 CERTIFICATE"), "END CERTIFICATE",
                                            "END X509 CERTIFICATE")},
        {__LINE__, "a trusted certificate", replace(replace(pem, "BEGIN CERTIFICATE", "BEGIN TRUSTED CERTIFICATE"),
                                                    "END CERTIFICATE", "END TRUSTED CERTIFICATE")},
        {__LINE__, "another end label", replace(pem, "END CERTIFICATE", "END CERTIFICATE REQUEST")},
        {__LINE__, "no end line", pem.substr(0, pem.find("-----END"))},
        {__LINE__, "a body line missing", replace(pem, body_line + "\n", "")},
        {__LINE__, "a letter that is not Base64", replace(pem, body_line.substr(0, 4), "AA*A")},
        {__LINE__, "empty", ""},
        {__LINE__, "a request", request},
        {__LINE__, "a request", request, true},
        {__LINE__, "a certificate for a request", pem, true},
        {__LINE__, "the old request label",
         replace(replace(request, "BEGIN CERTIFICATE REQUEST", "BEGIN NEW CERTIFICATE REQUEST"), "END CERTIFICATE REQUEST",
                 "END NEW CERTIFICATE REQUEST"),
         true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(our_view(c.text, c.request), openssl_view(c.text, c.request)) << "line " << c.line << ": " << c.what;
}

// ---- Hostile DER ---------------------------------------------------------------------------

Bytes header(uint8_t tag, size_t length) {
    Bytes out = {tag};
    if (length < 0x80) {
        out.push_back(static_cast<uint8_t>(length));
    } else {
        Bytes bytes;
        for (; length; length >>= 8) bytes.insert(bytes.begin(), static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(0x80 | bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

Bytes tlv(uint8_t tag, const Bytes &content) {
    Bytes out = header(tag, content.size());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes text_bytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

const Bytes kCommonNameOid = {0x06, 0x03, 0x55, 0x04, 0x03};
const Bytes kAlgorithm = tlv(0x30, {0x06, 0x03, 0x2b, 0x65, 0x70});

Bytes name(const Bytes &attribute) { return tlv(0x30, tlv(0x31, attribute)); }
Bytes common_name(const std::string &value) { return name(tlv(0x30, join({kCommonNameOid, tlv(0x0c, text_bytes(value))}))); }

// A certificate of the parts given, signed with nothing.
Bytes certificate(const Bytes &serial, const Bytes &subject, const Bytes &validity, const Bytes &after_signature = {}) {
    Bytes key_info = tlv(0x30, join({kAlgorithm, tlv(0x03, {0x00, 0x01})}));
    Bytes tbs = tlv(0x30, join({tlv(0xa0, tlv(0x02, {2})), serial, kAlgorithm, common_name("CA"), validity, subject, key_info}));
    return tlv(0x30, join({tbs, kAlgorithm, tlv(0x03, {0x00}), after_signature}));
}

const Bytes kSerial = tlv(0x02, {1});
const Bytes kValidity = tlv(0x30, join({tlv(0x17, text_bytes("240102030405Z")), tlv(0x18, text_bytes("20600101000000Z"))}));

// depth sequences, each holding the next, around an empty octet string.
Bytes nested_sequences(int depth) {
    std::vector<Bytes> headers;
    size_t inner = 2;
    for (int i = 0; i < depth; i++) {
        headers.push_back(header(0x30, inner));
        inner += headers.back().size();
    }
    Bytes out;
    for (auto h = headers.rbegin(); h != headers.rend(); ++h) out.insert(out.end(), h->begin(), h->end());
    out.insert(out.end(), {0x04, 0x00});
    return out;
}

// Reads from a buffer of exactly the encoding's size, so that the sanitizers see a read beyond it.
bool reads(const Bytes &der) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[der.size() ? der.size() : 1]);
    if (!der.empty()) memcpy(exact.get(), der.data(), der.size());
    CertificateFacts facts;
    return read_der_certificate(exact.get(), der.size(), &facts);
}

TEST(CertificateReader, HostileEncodingsAreRefused) {
    Bytes good = certificate(kSerial, common_name("nvr"), kValidity);
    CertificateFacts facts;
    ASSERT_TRUE(read_der_certificate(good.data(), good.size(), &facts));
    EXPECT_EQ(facts.subject.common_name.value_or(""), "nvr");
    EXPECT_EQ(facts.not_after.text, "20600101000000Z");

    Bytes nested = nested_sequences(20000);
    Bytes deep_value = name(tlv(0x30, join({kCommonNameOid, nested})));
    struct Case {
        int line;
        const char *what;
        Bytes der;
    } cases[] = {
        {__LINE__, "a length beyond the buffer", join({{0x30, 0x84, 0x7f, 0xff, 0xff, 0xff}, good})},
        {__LINE__, "a length that wraps", join({{0x30, 0x84, 0xff, 0xff, 0xff, 0xf8}, good})},
        {__LINE__, "five length bytes", join({{0x30, 0x85, 0x00, 0x00, 0x00, 0x01, 0x00}, good})},
        {__LINE__, "an indefinite length", join({{0x30, 0x80}, Bytes(good.begin() + 2, good.end()), {0, 0}})},
        {__LINE__, "a length byte missing", {0x30, 0x82, 0x01}},
        {__LINE__, "a tag of several bytes", certificate({0x1f, 0x81, 0x00, 0x01, 0x01}, common_name("nvr"), kValidity)},
        {__LINE__, "the serial as an octet string", certificate(tlv(0x04, {1}), common_name("nvr"), kValidity)},
        {__LINE__, "a subject longer than its certificate",
         certificate(kSerial, join({{0x30, 0x7f}, common_name("nvr")}), kValidity)},
        {__LINE__, "one date", certificate(kSerial, common_name("nvr"), tlv(0x30, tlv(0x17, text_bytes("240102030405Z"))))},
        {__LINE__, "a date as an integer",
         certificate(kSerial, common_name("nvr"), tlv(0x30, join({tlv(0x02, {1}), tlv(0x17, text_bytes("240102030405Z"))})))},
        {__LINE__, "an attribute without its value", certificate(kSerial, name(tlv(0x30, kCommonNameOid)), kValidity)},
        {__LINE__, "a name of sequences, not sets", certificate(kSerial, tlv(0x30, tlv(0x30, tlv(0x30, kCommonNameOid))), kValidity)},
        {__LINE__, "20000 nested sequences as a name", certificate(kSerial, nested, kValidity)},
        {__LINE__, "something after the signature", certificate(kSerial, common_name("nvr"), kValidity, tlv(0x05, {}))},
        {__LINE__, "empty", {}},
    };
    for (const Case &c : cases) EXPECT_FALSE(reads(c.der)) << "line " << c.line << ": " << c.what;

    // A value nested deep is taken as bytes, not descended into.
    EXPECT_TRUE(reads(certificate(kSerial, deep_value, kValidity)));
    // Every cut of a good encoding is refused.
    for (size_t length = 0; length < good.size(); length++)
        EXPECT_FALSE(reads(Bytes(good.begin(), good.begin() + static_cast<long>(length)))) << "cut at " << length;
}

}  // namespace
