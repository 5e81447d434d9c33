// The system-wide settings on Windows: HKEY_LOCAL_MACHINE\SOFTWARE\Policies\PELMAR\<folder>, where
// Group Policy puts what administrators push; read only. Win32 API only, no Qt.
#include "settings/SystemSettings.h"

#include "settings/WinRegistryBackend.h"

#include <memory>
#include <string>
#include <utility>

namespace {

class WinPolicySettings final : public TSystemSettingsSource {
public:
  WinPolicySettings(const std::u16string &folder, std::u16string lockedName)
      : m_path(u"SOFTWARE\\Policies\\PELMAR\\" + folder), m_lockedName(std::move(lockedName)) {}

  TSettingsRead<TSystemSettings> read() override {
    TSettingsRead<TSystemSettings> r;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!m_key) {
        TSettingsOutcome opened = open();
        if (opened.status == TSettingsStatus::Absent)
          return r;
        if (opened.status != TSettingsStatus::Ok) {
          static_cast<TSettingsOutcome &>(r) = opened;
          return r;
        }
      }
      TSettingsRead<std::vector<TSettingsEntry>> all = m_key->entries();
      TSettingsRead<std::vector<std::u16string>> locked = m_key->readNameList(m_lockedName);
      if (all.status == TSettingsStatus::Failed || locked.status == TSettingsStatus::Failed) {
        // Deleted since it was opened (a policy removed): look for it again once.
        m_key.reset();
        if (attempt == 0)
          continue;
        const TSettingsOutcome &why = all.status == TSettingsStatus::Failed
                                          ? static_cast<const TSettingsOutcome &>(all)
                                          : static_cast<const TSettingsOutcome &>(locked);
        static_cast<TSettingsOutcome &>(r) = why;
        return r;
      }
      if (locked.status == TSettingsStatus::OtherKind) {
        r.status = TSettingsStatus::Failed;
        r.detail = m_key->where() + u": \"" + m_lockedName +
                   u"\" is neither a multi-string nor a string of value names";
        return r;
      }
      for (TSettingsEntry &entry : all.value) {
        if (entry.name != m_lockedName)
          r.value.values.push_back(std::move(entry));
      }
      r.value.locked = std::move(locked.value);
      r.value.where = m_key->where();
      return r;
    }
    return r;
  }

  std::u16string changeStamp() override {
    if (!m_key && open().status != TSettingsStatus::Ok)
      return u"none";
    std::u16string stamp = m_key->changeStamp();
    if (stamp.empty()) { // deleted: it may be there again under a new key
      m_key.reset();
      if (open().status != TSettingsStatus::Ok)
        return u"none";
      stamp = m_key->changeStamp();
    }
    return stamp.empty() ? stamp : u"open:" + stamp;
  }

  std::u16string location() override { return u"HKEY_LOCAL_MACHINE\\" + m_path; }

private:
  TSettingsOutcome open() {
    TSettingsRead<std::unique_ptr<TWinRegistryBackend>> opened = TWinRegistryBackend::openMachineKey(m_path);
    m_key = std::move(opened.value);
    return opened;
  }

  std::u16string m_path;
  std::u16string m_lockedName;
  std::unique_ptr<TWinRegistryBackend> m_key;
};

} // namespace

std::unique_ptr<TSystemSettingsSource> OpenSystemSettings(const std::u16string &folder,
                                                          const std::u16string &lockedName) {
  return std::make_unique<WinPolicySettings>(folder, lockedName);
}
