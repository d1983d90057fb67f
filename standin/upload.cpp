/*
 * Accepts a photo upload: the multipart boundary must match the application's, the parts are
 * checked for presence and size, and the JPEG is probed before the database lock is taken. Under
 * the lock and one transaction, the auth value yields a session, then the picture and a photos row
 * for that member are written.
 */
#include "upload.h"

#include "artwork.h"
#include "auth.h"

namespace skev {

std::string uploadBoundary(const Service& service) {
    return "KWX" + service.options.appId;
}

// Takes the text after "boundary=" up to the next ';' and strips one pair of surrounding quotes,
// so '...; boundary="KWXab"; x=1' gives KWXab. Without the parameter it returns an empty string,
// which never equals the KWX-prefixed upload boundary.
std::string boundaryOf(std::string_view contentType) {
    const size_t pos = contentType.find("boundary=");
    if (pos == std::string_view::npos) return {};
    std::string_view value = contentType.substr(pos + 9);
    value = value.substr(0, value.find(';'));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

Json storeUpload(Service& service, std::string_view contentType, const std::string* auth,
                 const std::string* photo, int64_t now) {
    if (contentType.substr(0, 19) != "multipart/form-data" ||
        boundaryOf(contentType) != uploadBoundary(service))
        return errorReply("This application is not registered with SKEV");
    if (!auth) return errorReply("Missing field AUTH");
    if (!photo || photo->empty()) return errorReply("No photo was received");
    if (photo->size() > maxPhotoBytes) return errorReply("The photo is too large");
    // Decoded outside the lock: it is the slow part and touches no shared state.
    const auto picture = probeJpeg(*photo);

    std::lock_guard lock(service.db.mutex());
    Transaction transaction(service.db);
    const Session session = authenticate(service, *auth, now);
    if (session.state == Session::State::Invalid) return errorReply("You are not signed in");
    if (session.state == Session::State::Expired) return reauthReply();
    // The JPEG result is reported only once the session is valid; an invalid or expired session is
    // answered first.
    if (!picture) return errorReply("The photo is not a JPEG picture");
    const int64_t id = service.pictures.add(service.db, *photo, picture->width, picture->height, now);
    service.db.run("INSERT INTO photos(member, picture, caption, created) VALUES(?, ?, '', ?)",
                   session.member, id, now);
    transaction.commit();
    return okReply().set("success",
                         "Thank you! Your photo has been uploaded and will be reviewed by the SKEV team.");
}

} // namespace skev
