#include "common/UserDialogs.h"

#include "common/Messages.h"

namespace veldo {

std::string_view CaptionFor(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning: return "Warning";
        case MessageKind::Error: return "Error";
        case MessageKind::Info: return "Info";
        case MessageKind::Plain: break;
    }
    return msg::kAppTitle;
}

}  // namespace veldo
