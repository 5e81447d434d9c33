#include "app/servicepanel/ServicePanelControl.h"
#include "core/Exception.h"

using namespace Qt::StringLiterals;

namespace {

// Systems other than Windows have no service control manager.
class TNoServiceControl final : public TServiceControl {
public:
  TServiceState State(const QString &) override { refuse(); }
  void Start(const QString &) override { refuse(); }
  void Stop(const QString &) override { refuse(); }
  void Create(const QString &, const QString &, const QString &) override { refuse(); }

private:
  [[noreturn]] static void refuse() { throw Exception(u"This system has no service control manager"_s); }
};

} // namespace

std::shared_ptr<TServiceControl> SystemServiceControl() { return std::make_shared<TNoServiceControl>(); }
