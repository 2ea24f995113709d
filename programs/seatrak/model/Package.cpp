#include "seatrak/model/Package.h"

#include "seatrak/model/Component.h"

namespace Zorvat {

Package::Package(ProductNameGenerator* parentNames)
    : Feature(parentNames), cursor_(components_.end()) {
  setKind(kKindPackage);
}

Package::Package(const Package& other)
    : Feature(other), suite_(other.suite_), cursor_(components_.end()) {
  setKind(kKindPackage);
}

Package::~Package() {
  // Out of the member first: a component that goes may let go of the last link to another
  // package, and nothing must reach into a set while it is being emptied.
  ComponentSet components = releaseComponents();
}

bool Package::addComponent(const SmartComparisonPointer<Feature>& component) {
  return components_.insert(component).second;
}

SmartComparisonPointer<Feature> Package::findComponent(
    const SmartComparisonPointer<Feature>& key) const {
  const auto it = components_.find(key);
  return it != components_.end() ? *it : SmartComparisonPointer<Feature>();
}

SmartComparisonPointer<Feature> Package::findComponent(ProductNameGenerator* parentNames,
                                                       const std::string& name,
                                                       const std::string& version) const {
  SmartComparisonPointer<Feature> key(new Component(parentNames));
  key->setName(name);
  std::string normalised = version;
  key->setVersion(normalised);
  return findComponent(key);
}

SmartComparisonPointer<Feature> Package::nextComponent() {
  if (cursor_ == components_.end()) return SmartComparisonPointer<Feature>();
  return *cursor_++;
}

void Package::takeComponents(Package& other) {
  if (&other == this) return;
  ComponentSet taken = other.releaseComponents();
  for (const SmartComparisonPointer<Feature>& component : taken) components_.insert(component);
}

void Package::adoptComponents(const SmartComparisonPointer<Feature>& self, Package& other) {
  // Out of other's set before the links change: a component's version and locks may come
  // from its package, and a set must not see its elements' order keys change.
  // When other is this package, its components come back relinked.
  ComponentSet adopted = other.releaseComponents();
  for (const SmartComparisonPointer<Feature>& component : adopted) {
    if (component.isLive()) {
      if (auto* asComponent = dynamic_cast<Component*>(component.get())) {
        asComponent->setPackage(self);
      }
    }
    components_.insert(component);
  }
}

Package::ComponentSet Package::releaseComponents() {
  ComponentSet components;
  components.swap(components_);
  cursor_ = components_.end();
  return components;
}

}  // namespace Zorvat
