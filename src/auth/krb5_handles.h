// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <krb5/krb5.h>

#include <memory>
#include <type_traits>

namespace tarn::auth {

// Owners of the MIT library's objects. All but the context free themselves through the
// context, which must outlive them.

struct ContextFree {
    void operator()(krb5_context context) const { krb5_free_context(context); }
};
using ContextHandle = std::unique_ptr<std::remove_pointer_t<krb5_context>, ContextFree>;

template <class Object, void (*Free)(krb5_context, Object*)>
struct FreeWithContext {
    // Null is fine for an empty handle: unique_ptr does not call the deleter without an object.
    krb5_context context = nullptr;
    void operator()(Object* object) const { Free(context, object); }
};

template <class Object, void (*Free)(krb5_context, Object*)>
using Handle = std::unique_ptr<Object, FreeWithContext<Object, Free>>;

inline void freePrincipal(krb5_context c, krb5_principal_data* p) { krb5_free_principal(c, p); }
// This wrapper and the next drop the library's return code, as a deleter has nobody to report it
// to.
inline void closeKeytab(krb5_context c, std::remove_pointer_t<krb5_keytab>* k) {
    krb5_kt_close(c, k);
}
// Destroys instead of closing: a closed MEMORY cache would keep its tickets in the process under
// its name.
inline void destroyCache(krb5_context c, std::remove_pointer_t<krb5_ccache>* cc) {
    krb5_cc_destroy(c, cc);
}
inline void freeCreds(krb5_context c, krb5_creds* creds) { krb5_free_creds(c, creds); }
inline void freeAuthContext(krb5_context c, std::remove_pointer_t<krb5_auth_context>* a) {
    krb5_auth_con_free(c, a);
}
inline void freeInitCreds(krb5_context c, std::remove_pointer_t<krb5_init_creds_context>* i) {
    krb5_init_creds_free(c, i);
}
inline void freeError(krb5_context c, krb5_error* e) { krb5_free_error(c, e); }

using PrincipalHandle = Handle<krb5_principal_data, freePrincipal>;
using KeytabHandle = Handle<std::remove_pointer_t<krb5_keytab>, closeKeytab>;
using CacheHandle = Handle<std::remove_pointer_t<krb5_ccache>, destroyCache>;
using CredsHandle = Handle<krb5_creds, freeCreds>;
using AuthContextHandle = Handle<std::remove_pointer_t<krb5_auth_context>, freeAuthContext>;
using InitCredsHandle = Handle<std::remove_pointer_t<krb5_init_creds_context>, freeInitCreds>;
using ErrorHandle = Handle<krb5_error, freeError>;

}  // namespace tarn::auth
